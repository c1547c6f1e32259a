/*
 * Ties models, modeller, skin and window manager into one object that loads a skin from a ZIP and
 * shows one of its windows at a time.
 */
#include "NICE.h"

#include "Classes.h"
#include "Forms.h"
#include "MultiLog.h"
#include "SysUtils.h"

TNICE::TNICE(TModelManager* models) {
  Log("+TNICE.Create");
  if (!models) ownModels_ = std::make_unique<TModelManager>();
  // A manager passed in stays the caller's and must outlive this object; ownModels_ is then empty.
  models_ = models ? models : ownModels_.get();
  modeller_ = std::make_unique<TLazyModeller>(*models_);
  skin_ = std::make_unique<TNiceSkin>(models_);
  windows_ = std::make_unique<TWindowManager>();
  Log("-TNICE.Create");
}

TNICE::~TNICE() {
  Log("+TNICE.Destroy");
  // Users go before what they use: the window, then the skin and modeller, and last the models
  // both were given.
  window_.reset();
  windows_.reset();
  skin_.reset();
  modeller_.reset();
  ownModels_.reset();
  Log("-TNICE.Destroy");
}

void TNICE::LoadFromSkinsDir(const std::string& name) {
  LoadSkinFromFile(classlib::ExtractFilePath(classlib::Application.ExeName()) + "Skins\\" + name);
}

void TNICE::LoadSkinFromFile(const std::string& path) {
  Log("+TNICE.LoadSkinFromFile(" + path + ")");
  try {
    classlib::TFileStream file(path, classlib::fmOpenRead | classlib::fmShareDenyWrite);
    skin_->LoadFromZIP(file);
  } catch (...) {
    // Every exception ends here, so a caller learns of a failed load only from the log.
    Log("!TNICE.LoadSkinFromFile:ERROR");
  }
  Log("-TNICE.LoadSkinFromFile");
}

bool TNICE::ShowWindow(const std::string& id) {
  Log("+TNICE.ShowWindow(" + id + ")");
  // A null result also drops the window shown before.
  window_ = (skin_->CreateWindow)(id); // in parentheses: past the system's CreateWindow macro
  if (window_) {
    TSkinForm& form = window_->Form();
    form.OnClose = [this](classlib::TObject*, classlib::TCloseAction& action) {
      // caNone keeps the form from closing itself, leaving the reaction to OnWindowClosed.
      action = classlib::caNone;
      if (OnWindowClosed) OnWindowClosed();
    };
    form.SetVisible(true);
    form.Repaint();
  }
  Log("-TNICE.ShowWindow(" + id + ")");
  return window_ != nullptr;
}

bool TNICE::LaunchSkin() {
  Log("+TNICE.LaunchSkin");
  const bool shown = ShowWindow("Main");
  Log("-TNICE.LaunchSkin");
  return shown;
}
