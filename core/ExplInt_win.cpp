/*
 * Writes and checks the registry associations of file types and DVDs for the program. ForProgram
 * prepares an integrator with the paths from which the command and icon texts are built.
 * Associate, UpdateIcon and IsAssociated share one associator object and set its Extension before
 * using it. NotifyShell is a separate step that none of the other methods here calls.
 */
#include "ExplInt.h"

#include "FileTypeAss.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <windows.h>

namespace {
constexpr char AviPropertyHandler[] = "{87D62D94-71B3-4b9a-9489-5FE6850DC73E}";
}

std::unique_ptr<TExplorerIntegrator> TExplorerIntegrator::ForProgram(TXMLPrefs prefs, const std::string& exeFile) {
  auto integrator = std::make_unique<TExplorerIntegrator>(prefs);
  integrator->LongName = [](const std::string& path) { return TSystemHelper().GetLongFileName(path); };
  integrator->ExeFile = integrator->LongName(exeFile);
  integrator->ProgramFolder = classlib::ExtractFilePath(integrator->ExeFile);
  return integrator;
}

void TExplorerIntegrator::Associate(std::string_view ext, bool on) {
  // The system's AVI property handler is cleared while AVI is associated and put back when it is
  // released.
  if (classlib::SameText(ext, "AVI")) SetAviPropertyHandler(!on);
  Associator->Extension = std::string(ext);
  if (!on) {
    Associator->Unregister();
    return;
  }
  const std::string x = GetExeCommand();
  // A switch may follow the closing quote without a blank: TCmdParams::NextToken cuts
  // "C:\KZ.exe"/ADD "a b.avi" into C:\KZ.exe, /ADD and a b.avi.
  TFileTypeMenu menu{"Open",
                     {{"Open", "", x + " \"%1\""},
                      {"Play", "", x + " \"%1\""},
                      {"Enqueue", "En&queue in Tarvel", x + "/ADD \"%1\""},
                      {"PlayNew", "Play in &new window", x + "/NEW \"%1\""},
                      {"Info", "File &Information", x + "/INFO \"%1\""}}};
  Associator->SetMenu(menu);
  const std::string description = GetDescription(ext);
  if (!description.empty()) Associator->SetDescription(description);
  Associator->SetIcon(GetIconLocation(ext));
}

void TExplorerIntegrator::UpdateIcon(std::string_view ext) {
  Associator->Extension = std::string(ext);
  Associator->ReplaceIcon(GetIconLocation(ext));
}

bool TExplorerIntegrator::IsAssociated(std::string_view ext) {
  Associator->Extension = std::string(ext);
  // The text has to stay equal to the Open command in Associate, or associated extensions would be
  // reported as not associated.
  return classlib::SameText(Associator->GetOpenCommand(), GetExeCommand() + " \"%1\"");
}

void TExplorerIntegrator::SetDVDAssociation(bool on) {
  if (on == IsDVDAssociated()) return;
  if (on) DVDAssociator->Associate(GetExeCommand() + ",0", GetExeCommand() + " \"%1\"");
  else DVDAssociator->Restore();
}

bool TExplorerIntegrator::IsDVDAssociated() {
  return classlib::SameText(DVDAssociator->GetPlayCommand(), GetExeCommand() + " \"%1\"");
}

void TExplorerIntegrator::NotifyShell() { TFileTypeAssociator::NotifyShell(); }

bool TExplorerIntegrator::IsRegistryReadOnly() {
  HKEY key = nullptr;
  // Tested by asking for full access to a real key; RegCreateKeyExA opens it, or creates it when
  // absent.
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ".avi", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return true;
  RegCloseKey(key);
  return false;
}

void TExplorerIntegrator::SetAviPropertyHandler(bool on) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "SystemFileAssociations\\.avi\\shellex\\PropertyHandler", 0, KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return;
  // Off writes an empty default value instead of deleting it; the size below counts the closing
  // null, as REG_SZ requires.
  const std::string value = on ? AviPropertyHandler : "";
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}
