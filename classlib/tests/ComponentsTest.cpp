/*
 * Checks class names and the ownership of components. Each probe adds its id to a shared list when
 * it is destroyed, so the test can read the order of destruction from that list, which has to be
 * cleared before use.
 */
#include "Classes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace classlib;

namespace {
std::vector<int> freed;

class TProbe : public TComponent {
public:
  explicit TProbe(int id) : id_(id) {}
  ~TProbe() override { freed.push_back(id_); }

private:
  int id_;
};
} // namespace

class TGlobalProbe : public TObject {};

TEST(Components, ClassNameWithoutNamespace) {
  EXPECT_EQ(TComponent().ClassName(), "TComponent");
  EXPECT_EQ(TGlobalProbe().ClassName(), "TGlobalProbe");
  const TObject& probe = TProbe(0);
  EXPECT_EQ(probe.ClassName(), "TProbe");
}

TEST(Components, OwnerFreesWhatItOwnsLastFirst) {
  freed.clear();
  std::unique_ptr<TComponent> released;
  {
    TComponent owner;
    owner.InsertComponent(std::make_unique<TProbe>(1));
    auto& second = owner.InsertComponent(std::make_unique<TProbe>(2));
    owner.InsertComponent(std::make_unique<TProbe>(3));
    EXPECT_EQ(second.Owner(), &owner);
    // Removal hands ownership back to the caller, so probe 2 outlives the owner and is missing
    // from the list until it is reset.
    released = owner.RemoveComponent(second);
    EXPECT_EQ(released->Owner(), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 2u);
  }
  EXPECT_EQ(freed, (std::vector<int>{3, 1}));
  released.reset();
  EXPECT_EQ(freed.back(), 2);
}
