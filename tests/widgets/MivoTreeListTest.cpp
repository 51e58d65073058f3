/*
 * Exercises the tree list through the rows it shows. Node is a tree item that lets a test choose
 * its children, mark them as changed and count how often the list asks. Expanding a row lists its
 * node's children as rows below it and collapsing removes them; UpdateList later compares rows
 * with nodes, renewing texts and re-listing expanded branches whose children have expired. The
 * timing check runs on a fake clock.
 */
#include "widgets/MivoTreeList.h"

#include "../support/LoggedRows.h"
#include "HierRowsText.h"
#include "WidgetsTestSupport.h"

#include <QStringList>

namespace {

using WidgetsTest::kMs;

// A node whose children can be set by the test, and which can be told that they changed: then
// IsChildExpired answers True until the children are listed again, as new objects.
class Node : public MivoTreeListItem {
 public:
  // The flag is independent of Items, so a node can hold children and still deny having them, as
  // the Leaf node does.
  explicit Node(const QString& text, bool hasChild = false) : MivoTreeListItem(text) { _HasChild = hasChild; }
  static std::shared_ptr<Node> Make(const QString& text, bool hasChild = false) {
    return std::make_shared<Node>(text, hasChild);
  }
  void Add(const MivoTreeListItem::Ptr& child) { Items.push_back(child); }

  bool expired = false;
  int listings = 0;
  int expiryChecks = 0;
  // Microseconds that each expiry check takes on the fake clock.
  int64_t checkCost = 0;
  std::shared_ptr<Clock::FakeClock> clock;
  // Makes the children anew at each listing after a change.
  std::function<std::vector<MivoTreeListItem::Ptr>()> fresh;

  bool IsChildExpired() override {
    ++expiryChecks;
    if (clock) clock->Advance(checkCost);
    return expired;
  }
  std::vector<MivoTreeListItem::Ptr>& ChildItems() override {
    // New objects are made only for an expired node that has a fresh function; otherwise the same
    // children are returned again. Clearing the flag makes the listing itself end the expiry, so
    // the next check answers false.
    if (expired && fresh) Items = fresh();
    expired = false;
    ++listings;
    return Items;
  }
};

class MivoTreeListTest : public WidgetsTest::TimedTest {
 protected:
  MivoTreeList list_;

  QStringList Rows() const { return WidgetsTest::HierRows(list_); }
};

TEST_F(MivoTreeListTest, AddItemOfNoneAndPlainNodes) {
  list_.AddItem(nullptr);
  auto leafWithItems = Node::Make(QStringLiteral("Leaf"));
  leafWithItems->Add(Node::Make(QStringLiteral("hidden child")));
  list_.AddItem(leafWithItems);
  list_.AddRow(QStringLiteral("Row"));
  list_.AddFolder(QStringLiteral("Folder"));

  // A trailing + marks a collapsed row, - an expanded one, and no sign a row that cannot expand.
  // Adding null still gives a row, with a node named NewItem.
  EXPECT_EQ(Rows(), (QStringList{"NewItem", "Leaf", "Row", "Folder+"}));
  ASSERT_TRUE(list_.GetItemForRow(0));
  EXPECT_EQ(list_.GetItemForRow(0)->Text, QStringLiteral("NewItem"));
  EXPECT_EQ(std::any_cast<MivoTreeListItem::Ptr>(list_.RowTag(1)), leafWithItems);
  EXPECT_TRUE(list_.GetItemForRow(3)->HasChild());

  list_.SetExpanded(1, true);  // HasChild False: the row cannot expand
  EXPECT_FALSE(list_.Expanded(1));
  EXPECT_EQ(list_.RowCount(), 4);

  EXPECT_FALSE(list_.GetItemForRow(-1));
  EXPECT_FALSE(list_.GetItemForRow(list_.RowCount()));
}

TEST_F(MivoTreeListTest, ExpandListsChildrenCollapseRemovesThemAndKeepsTheirState) {
  auto root = Node::Make(QStringLiteral("Root"), true);
  auto a = Node::Make(QStringLiteral("A"), true);
  auto b = Node::Make(QStringLiteral("B"));
  a->Add(Node::Make(QStringLiteral("A1")));
  root->Add(a);
  root->Add(b);
  list_.AddItem(root);
  list_.AddRow(QStringLiteral("After"));

  list_.SetExpanded(0, true);
  EXPECT_TRUE(root->Expanded);
  EXPECT_EQ(Rows(), (QStringList{"Root-", "  A+", "  B", "After"}));
  list_.SetExpanded(1, true);
  EXPECT_EQ(Rows(), (QStringList{"Root-", "  A-", "    A1", "  B", "After"}));

  list_.SetExpanded(0, false);
  EXPECT_EQ(Rows(), (QStringList{"Root+", "After"}));
  EXPECT_FALSE(root->Expanded);
  EXPECT_TRUE(a->Expanded);  // descendants keep theirs

  // Without SaveExpanded the branch comes back collapsed; the same node objects are listed.
  list_.SetExpanded(0, true);
  EXPECT_EQ(Rows(), (QStringList{"Root-", "  A+", "  B", "After"}));
  EXPECT_EQ(list_.GetItemForRow(1), a);
}

TEST_F(MivoTreeListTest, SaveExpandedReopensExpandedChildrenRecursively) {
  auto root = Node::Make(QStringLiteral("Root"), true);
  auto a = Node::Make(QStringLiteral("A"), true);
  auto a1 = Node::Make(QStringLiteral("A1"), true);
  auto b = Node::Make(QStringLiteral("B"), true);
  a1->Add(Node::Make(QStringLiteral("A1x")));
  a->Add(a1);
  b->Add(Node::Make(QStringLiteral("B1")));
  root->Add(a);
  root->Add(b);
  // The flags are set before the nodes are listed, and the saved state is followed down each
  // level: A, then A1. B keeps its default and comes up collapsed.
  a->Expanded = true;
  a1->Expanded = true;
  list_.SaveExpanded = true;
  list_.AddItem(root);
  list_.AddRow(QStringLiteral("After"));

  list_.SetExpanded(0, true);
  EXPECT_EQ(Rows(), (QStringList{"Root-", "  A-", "    A1-", "      A1x", "  B+", "After"}));
}

TEST_F(MivoTreeListTest, ChangeFollowsTheSelectedRowNotItsNumber) {
  auto root = Node::Make(QStringLiteral("Root"), true);
  root->Add(Node::Make(QStringLiteral("A")));
  root->Add(Node::Make(QStringLiteral("B")));
  list_.AddItem(root);
  list_.AddRow(QStringLiteral("After"));
  int changes = 0;
  list_.Change = [&changes] { ++changes; };
  list_.SetListIndex(1);
  EXPECT_EQ(changes, 1);

  list_.SetExpanded(0, true);  // rows above the selected one: the same row stays selected
  // Two rows went in above the selected one, so its number moves from 1 to 3 without a Change.
  EXPECT_EQ(list_.ListIndex(), 3);
  EXPECT_EQ(changes, 1);

  list_.SetListIndex(2);
  // Selecting row 2 was the second change; losing that row is the third, and the index becomes -1.
  list_.SetExpanded(0, false);  // the selected row goes away
  EXPECT_EQ(list_.ListIndex(), -1);
  EXPECT_EQ(changes, 3);
}

TEST_F(MivoTreeListTest, RowsOfOtherTagsAreNotNodes) {
  // The qualified call takes the base class version, and the tag set next is a text instead of a
  // node pointer. Reading such a row gives null, expanding it throws, and UpdateList leaves its
  // text alone.
  list_.HierListBox::AddFolder(QStringLiteral("Foreign"));
  list_.SetCellTag(0, 0, QStringLiteral("not a node"));
  list_.AddRow(QStringLiteral("Node"));

  EXPECT_FALSE(list_.GetItemForRow(0));
  EXPECT_THROW(list_.SetExpanded(0, true), TypeMismatchException);
  list_.GetItemForRow(1)->Text = QStringLiteral("Renamed");
  list_.UpdateList();
  EXPECT_EQ(list_.Cell(0, 0), QStringLiteral("Foreign"));
  EXPECT_EQ(list_.Cell(1, 0), QStringLiteral("Renamed"));
}

TEST_F(MivoTreeListTest, UpdateListRefreshesTextsUnlessOnlyTheCaseChanged) {
  list_.AddRow(QStringLiteral("Alpha"));
  list_.AddRow(QStringLiteral("Beta"));
  // Texts are compared without regard to case, so the row goes on showing Alpha although its node
  // now says ALPHA.
  list_.GetItemForRow(0)->Text = QStringLiteral("ALPHA");
  list_.GetItemForRow(1)->Text = QStringLiteral("Gamma");
  list_.UpdateList();
  EXPECT_EQ(Rows(), (QStringList{"Alpha", "Gamma"}));
}

// Two expired expanded branches, the second below the first, and a last row outside both.
TEST_F(MivoTreeListTest, UpdateListRebuildsOneBranchPerCall) {
  int made = 0;
  auto branch = [&made](const QString& name, int children) {
    auto node = Node::Make(name, true);
    // Both branches share the counter, so the number in a name tells which listing made it: A1, A2
    // and B3 first, then A4 and A5 after A's rebuild. The name and the child count are copied
    // because this function outlives the call that creates it.
    node->fresh = [&made, name, children] {
      std::vector<MivoTreeListItem::Ptr> items;
      for (int i = 0; i < children; ++i) items.push_back(Node::Make(name + QString::number(++made)));
      return items;
    };
    // Starting expired makes the first expansion call fresh; without that the branch would open
    // with no children.
    node->expired = true;
    return node;
  };
  auto a = branch(QStringLiteral("A"), 2);
  auto b = branch(QStringLiteral("B"), 1);
  list_.AddItem(a);
  list_.AddItem(b);
  list_.AddRow(QStringLiteral("Last"));
  list_.SetExpanded(0, true);
  list_.SetExpanded(3, true);
  ASSERT_EQ(Rows(), (QStringList{"A-", "  A1", "  A2", "B-", "  B3", "Last"}));

  a->expired = b->expired = true;
  b->Text = QStringLiteral("B changed");
  list_.GetItemForRow(5)->Text = QStringLiteral("Last changed");
  // Expanding may already have asked B, so the count is compared with this baseline instead of
  // zero.
  const int bChecks = b->expiryChecks;
  list_.UpdateList();
  // Only A was rebuilt; then only the last row was examined (B's text and expiry untouched).
  EXPECT_EQ(Rows(), (QStringList{"A-", "  A4", "  A5", "B-", "  B3", "Last changed"}));
  EXPECT_EQ(b->expiryChecks, bChecks);

  // The second call finds A up to date and reaches B, so B's new text and children were only
  // delayed.
  list_.UpdateList();
  EXPECT_EQ(Rows(), (QStringList{"A-", "  A4", "  A5", "B changed-", "  B6", "Last changed"}));
}

TEST_F(MivoTreeListTest, ExpiredBranchReachingTheLastRowEndsThePass) {
  // The re-listed children come back expanded (SaveExpanded) and expandable: a pass that went
  // on after the rebuild would ask them whether they expired.
  auto top = Node::Make(QStringLiteral("Top"), true);
  top->fresh = [] {
    auto child = Node::Make(QStringLiteral("Child"), true);
    child->Expanded = true;
    return std::vector<MivoTreeListItem::Ptr>{child};
  };
  top->expired = true;
  list_.SaveExpanded = true;
  list_.AddItem(top);
  list_.SetExpanded(0, true);
  auto child = std::dynamic_pointer_cast<Node>(list_.GetItemForRow(1));
  ASSERT_TRUE(child);
  ASSERT_TRUE(list_.Expanded(1));

  top->expired = true;
  list_.UpdateList();
  auto relisted = std::dynamic_pointer_cast<Node>(list_.GetItemForRow(1));
  ASSERT_TRUE(relisted);
  // The old node is still owned by child, so its address cannot be reused and a different pointer
  // proves a new object.
  EXPECT_NE(relisted, child);
  EXPECT_TRUE(list_.Expanded(1));
  EXPECT_EQ(relisted->expiryChecks, 0);
}

TEST_F(MivoTreeListTest, UpdateListLogsOnlyPassesOverTenMilliseconds) {
  struct Case {
    int64_t micros;
    QStringList rows;
  };
  const Case cases[] = {
      {10000, {}},
      {12340, {QStringLiteral("MivoTreeList|Update:12.3ms")}},
  };
  for (const Case& c : cases) {
    MivoTreeList list;
    auto node = Node::Make(QStringLiteral("Slow"), true);
    node->clock = clock_;
    // The one expiry check makes up the whole time of the pass on the fake clock: exactly 10000
    // microseconds logs nothing, while 12340 logs 12.3ms.
    node->checkCost = c.micros;
    list.AddItem(node);
    list.SetExpanded(0, true);
    // Created after the expansion, so that it is there for the UpdateList call alone.
    TestSupport::LoggedRows log;
    list.UpdateList();
    EXPECT_EQ(log.Take(), c.rows) << c.micros;
  }
}

}  // namespace
