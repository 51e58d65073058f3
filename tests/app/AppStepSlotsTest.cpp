#include "app/AppStepSlots.h"

#include "core/Exceptions.h"
#include "support/FakeViewerServices.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStepSlotsTest, ServiceRowsFollowTheirServiceAndOnlyTheShellsOwnRowsCanBeFilled) {
  using AppStepSlots::SetInitStep;
  using AppStepSlots::SetSaveStep;
  EXPECT_THROW(ServiceScope s = SetInitStep(QStringLiteral("InitNothing"), [] {}), KeyNotFoundException);
  EXPECT_THROW(ServiceScope s = SetSaveStep(QStringLiteral("InitRenamerMng"), [] {}), KeyNotFoundException);
  EXPECT_THROW(AppStepSlots::SaveStep(QStringLiteral("SaveNothing")), KeyNotFoundException);
  // A service's row comes from the service, never from a fill.
  EXPECT_THROW(ServiceScope s = SetSaveStep(QStringLiteral("SaveRenamerMng"), [] {}), KeyNotFoundException);

  EXPECT_FALSE(AppStepSlots::InitStep(QStringLiteral("InitVerCheckMng")));
  EXPECT_FALSE(AppStepSlots::SaveStep(QStringLiteral("SaveRenamerMng")));
  int runs = 0;
  {
    auto renamer = std::make_shared<TestSupport::FakeRenamer>();
    renamer->saveRenamer = [&runs] { ++runs; };
    ServiceScope scope = RenamerService::Install(renamer);
    const AppStepSlots::Step save = AppStepSlots::SaveStep(QStringLiteral("SaveRenamerMng"));
    ASSERT_TRUE(save);
    save();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_FALSE(AppStepSlots::SaveStep(QStringLiteral("SaveRenamerMng")));

  // A library's steps run once it installed its service, before its menu items are available
  // (the file information library's script comes before its window).
  struct StepsOnly : FileInfoService {
    int* runs;
    explicit StepsOnly(int* count) : runs(count) {}
    void InitFileInfoMng() override { ++*runs; }
  };
  EXPECT_FALSE(AppStepSlots::InitStep(QStringLiteral("InitFileInfoMng")));
  {
    ServiceScope scope = FileInfoService::Install(std::make_shared<StepsOnly>(&runs));
    ASSERT_FALSE(ServiceAvailable<FileInfoService>());
    const AppStepSlots::Step init = AppStepSlots::InitStep(QStringLiteral("InitFileInfoMng"));
    ASSERT_TRUE(init);
    init();
    EXPECT_EQ(runs, 2);
  }
  EXPECT_FALSE(AppStepSlots::InitStep(QStringLiteral("InitFileInfoMng")));

  // The shell's own row: a fill lasts for its scope, an inner one hides it for a while.
  const bool registered = bool(AppStepSlots::InitStep(QStringLiteral("InitLabelMenu")));
  {
    ServiceScope filled = AppStepSlots::SetInitStep(QStringLiteral("InitLabelMenu"), [&runs] { ++runs; });
    {
      ServiceScope emptied = AppStepSlots::SetInitStep(QStringLiteral("InitLabelMenu"), nullptr);
      EXPECT_FALSE(AppStepSlots::InitStep(QStringLiteral("InitLabelMenu")));
    }
    AppStepSlots::InitStep(QStringLiteral("InitLabelMenu"))();
    EXPECT_EQ(runs, 3);
  }
  EXPECT_EQ(bool(AppStepSlots::InitStep(QStringLiteral("InitLabelMenu"))), registered);
}

}  // namespace
