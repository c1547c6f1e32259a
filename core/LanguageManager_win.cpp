/*
 * Fills the language table from a program resource, ignoring stream errors.
 */
#include "LanguageManager.h"

void TLanguageManager::LoadFromResource(const std::string& name) {
  try {
    classlib::TResourceStream resource(name);
    LoadFromStream(resource);
  } catch (const classlib::EStreamError&) {
  }
}
