#include "app/AppStepSlots.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStepSlotsTest, OnlyTheNamedSlotsCanBeFilledAndAFilledSlotRunsItsStep) {
  EXPECT_THROW(AppStepSlots::SetInitStep(QStringLiteral("InitNothing"), [] {}), KeyNotFoundException);
  EXPECT_THROW(AppStepSlots::SetSaveStep(QStringLiteral("InitRenamerMng"), [] {}), KeyNotFoundException);
  EXPECT_THROW(AppStepSlots::SaveStep(QStringLiteral("SaveNothing")), KeyNotFoundException);

  EXPECT_FALSE(AppStepSlots::InitStep(QStringLiteral("InitVerCheckMng")));
  int runs = 0;
  AppStepSlots::SetSaveStep(QStringLiteral("SaveRenamerMng"), [&runs] { ++runs; });
  AppStepSlots::SaveStep(QStringLiteral("SaveRenamerMng"))();
  EXPECT_EQ(runs, 1);
  AppStepSlots::SetSaveStep(QStringLiteral("SaveRenamerMng"), nullptr);
  EXPECT_FALSE(AppStepSlots::SaveStep(QStringLiteral("SaveRenamerMng")));
}

}  // namespace
