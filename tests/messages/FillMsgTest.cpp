#include "messages/MC.h"

#include <gtest/gtest.h>

TEST(FillMsg, PutsArgumentLiterally) {
  EXPECT_EQ(MC::FillMsg(MC::Msg_Fail(), QStringLiteral("$1<2:x>")),
            QStringLiteral("$1<2:x>に失敗しました"));
}
