// The about window: the logo, the version as its caption, a Help button and
// a link to the home page; a classic skin's "WndAbout" element takes the
// place of the plain layout when the skin has one. Created for one showing.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <functional>
#include <memory>
#include <string>

// What the classic skin builder made of the skin's "WndAbout" element.
class IAboutSkin {
public:
  virtual ~IAboutSkin() = default;
  virtual classlib::TWinControl& Control() = 0;
};
// Builds "WndAbout" into the window; nil when the skin has none. Set while
// a classic skin builder exists.
using TAboutSkinBuilder = std::function<std::unique_ptr<IAboutSkin>(classlib::TWinControl& window)>;
inline TAboutSkinBuilder AboutSkinBuilder;
// The product's home page that the about window links to.
inline std::string AboutHomePage = "https://tarvel.example/";

class TfrAbout : public classlib::TForm {
public:
  struct THooks {
    std::string HomePage;
    std::function<void()> ShowHelp;
    // Opens an address in the browser, maximised.
    std::function<void(const std::string& address)> OpenPage;
  };
  explicit TfrAbout(THooks hooks);
  ~TfrAbout() override;

  const std::string& HomePage() const { return homePage_; }
  bool Skinned() const { return skin_ != nullptr; }

  // Places the window centred on the cursor, never at a negative position.
  void CenterOnCursor();
  void HomePageClick();
  void HelpClick();

private:
  void PaintLogo();
  void PaintHomePage();

  THooks hooks_;
  std::string homePage_;
  std::unique_ptr<IAboutSkin> skin_;
  classlib::TPaintBox imLogo;
  classlib::TPaintBox lbHomePage;
  classlib::TButton bbHelp;
  classlib::TBitmapHandle logo_;
};

// The open window; nil while there is none.
inline TfrAbout* frAbout = nullptr;
