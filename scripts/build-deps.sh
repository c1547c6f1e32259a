#!/usr/bin/env bash
echo "deps: todo"
