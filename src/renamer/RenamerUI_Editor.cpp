/*
 * Lets the user edit the script of one Renamer in a modal dialog. Each change of the script text
 * is compiled at once and the outcome shown as icon and message, without running the script on a
 * file. Three palettes offer ready-made groups, which go into the script by double click or drag,
 * and selecting one shows its help. OK and preview hand the text to the linked Renamer, while
 * cancel puts back the script remembered when the dialog opened. The link is held from
 * InitWithRenamer until the dialog finishes.
 */
#include "renamer/RenamerUI_Editor.h"

#include "renamer/Renamer.h"
#include "renamer/RenamerSource.h"
#include "renamer/RenamerStatement.h"
#include "widgets/AppResources.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// A palette drags its row's keyword as plain text, which any text field takes.
class KeywordPalette : public QListWidget {
 public:
  explicit KeywordPalette(QWidget* parent) : QListWidget(parent) {}

 protected:
  QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    // Whoever asked for the drag data takes ownership of it. The palettes allow a single
    // selection, so the first item is the whole drag.
    auto* data = new QMimeData;
    if (!items.isEmpty()) data->setText(items.first()->text());
    return data;
  }
};

QFont PixelFont(int pixels) {
  // Starts from the application font and fixes the size in pixels, the unit in which the dialog's
  // frames are given.
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  return font;
}

QLabel* Label(const QString& text, const QRect& frame, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(frame);
  // Plain text matters for the message label: a diagnostic can quote the script, and markup typed
  // there must appear as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QFrame* Separator(const QRect& frame, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setGeometry(frame);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

using Row = RenamerUI_Editor::PaletteRow;

// The date help is the same for the creation and the modification date but for the word.
QString DateHelp(const QString& which, const QString& keyword) {
  // The lines are separated by "\r", as in the other help texts; SetDescription turns that into
  // line breaks for display.
  return QStringLiteral("ファイルの") + which + QStringLiteral("の情報を返します。\r") + keyword +
         QStringLiteral("のように形式を指定することができます。\r何も指定しないと「yy年mm月dd日」を使用します。\r"
                        "指定された形式の中のyyyy,yy,dd,d,mm,m以外の文字はそのまま出力されます。\r"
                        "mmおよびddは月,日の数字が一桁の時に頭に0を補います。mおよびdはこの処理を行いません。");
}

std::vector<Row> Sources() {
  // Each keyword is inserted into the script exactly as written here, so it must be a complete
  // group with a name that RenamerStatement knows. The part after the colon is a sample option for
  // the user to change.
  return {
      {QStringLiteral("[連番:001から]"),
       QStringLiteral("連番を返します。[連番:010から]のように開始番号と桁数を指定できます。")},
      {QStringLiteral("[ファイル名]"), QStringLiteral("ファイル名を返します")},
      {QStringLiteral("[表示ファイル名]"),
       QStringLiteral("ファイルの表示名を返します。'Library'や'Document'のように、標準の英語名を持っているフォルダの名前を"
                      "言語設定で指定された言語で取得することが可能です。")},
      {QStringLiteral("[拡張子]"), RenamerSource_Extension::Description()},
      {QStringLiteral("[ファイルサイズ:KB単位]"),
       QStringLiteral("ファイルのサイズを返します。\r[ファイルサイズ:KB単位]のように、:の後ろに単位をつけることができます。\r"
                      "単位を省略するとファイルサイズから自動的に適切な単位を選択します。")},
      {QStringLiteral("[作成日:yy年mm月dd日]"), DateHelp(QStringLiteral("作成日"), QStringLiteral("[作成日:yyyy年mm月]"))},
      {QStringLiteral("[修正日:yy年mm月dd日]"), DateHelp(QStringLiteral("修正日"), QStringLiteral("[修正日:yyyy年mm月]"))},
      {QStringLiteral("[文字列:ここに入力]"),
       QStringLiteral("任意の文字列を指定します。接頭辞等、すべてのファイル名に共通で与えたい文字列を:の後に指定してください。\r"
                      "例えば、ファイル名の頭に「photo」を追加するには[文字列:photo][ファイル名]とします。")},
  };
}

std::vector<Row> Selectors() {
  return {
      {QStringLiteral("[の左:3文字]"),
       QStringLiteral("直前のソースまたは選択の中から、左の一部分だけを選択します。[の左:3文字]のように:の後ろに選択する文字数を"
                      "設定します。\r例えば、「オルベル」[の左:1文字]とすると「オ」が選択されます。\r\r"
                      "選択範囲が複数ある場合、各々の選択範囲の中で左の一部分を再選択します。\r"
                      "例えば、「1996年と2007年」[の数字部分][の左:2文字]とすると「19」と「20」が選択されます。")},
      {QStringLiteral("[の右:3文字]"),
       QStringLiteral("直前のソースまたは選択の中から、右の一部分だけを選択します。[の右:3文字]のように:の後ろに選択する文字数を"
                      "設定します。\r例えば、「オルベル」[の右:1文字]とすると「ル」が選択されます。\r\r"
                      "選択範囲が複数ある場合、各々の選択範囲の中で右の一部分を再選択します。\r"
                      "例えば、「1996年と2007年」[の数字部分][の右:2文字]とすると「96」と「07」が選択されます。")},
      {QStringLiteral("[の数字部分]"),
       QStringLiteral("直前のソースまたは選択の中から、数字部分だけを選択します。\r"
                      "ピリオドやカンマ、マイナス等は数字の一部と見なされません>\r"
                      "例えば、「MacOS10.4.8」[の数字部分]は「10」と「4」と「8」の三つと解釈されます")},
      {QStringLiteral("[の最初の要素]"),
       QStringLiteral("複数の選択範囲の中から、最初の選択範囲だけを選択します。\r"
                      "直前が選択範囲でなくソースである場合には実行してもなにも起こりません。\r"
                      "「2007年01月」[の数字部分][の最初の要素]は「2007」だけを選択します。\r ")},
      {QStringLiteral("[の最後の要素]"),
       QStringLiteral("直前の選択の中から、最後の選択範囲だけを選択します。直前が選択範囲でなくソースである場合には実行しても"
                      "なにも起こりません。\r例えば「2007年01月」[の数字部分][の最後の要素]は「01」だけを選択します。")},
      {QStringLiteral("[の前]"),
       QStringLiteral("直前の要素の中で、頭から最初の選択範囲の直前までを選択します。\r"
                      "一文字目が選択されている場合、すべての選択が解除されます。始めから何も選択されていない場合、変化はありません。\r"
                      "例えば、「オルベル3.2」[の数字部分][の前]は「オルベル」を選択します。")},
      {QStringLiteral("[の後]"),
       QStringLiteral("直前の要素の中で、最後の選択範囲の次の文字から末尾までを選択します。最\r"
                      "後の文字が選択されている場合、すべての選択が解除されます。始めから何も選択されていない場合、変化はありません。\r"
                      "例えば、[ファイル名][の左:3文字][の後]はファイル名の4文字目以降を選択します。")},
      {QStringLiteral("[の指定文字列:ここに入力]"),
       QStringLiteral("直前のソースまたは選択の中から、特定の文字列だけを検索、選択します。\r"
                      "検索文字列が連続する場合、連続部分は一つの選択範囲となります。\r"
                      "例えば、「猫犬猫猫犬」[の指定文字列:猫]は「猫」と「猫猫」の2つと解釈されます。")},
      {QStringLiteral("[の指定文字列以外:ここに入力]"),
       QStringLiteral("  直前のソースまたは選択の中から、特定の文字列以外の部分を検索、選択します。\r"
                      "例えば、「子豚狸狐猫」[の指定文字列以外:狐]は「子豚狸」と「猫」の2つと解釈されます。\r\r"
                      "指定文字列に半角スペースを与えると、英語の文章を単語ごとに区切ることができます。\r"
                      "例えば、[ファイル名][の指定文字列以外: ][の最後の要素][を置換える:cat]は、ファイル名の最後の単語を"
                      "「cat」に置換えます。")},
  };
}

std::vector<Row> Actions() {
  // A choice of the actions, not the full set: the statement also compiles "を確定する" and "を半角にする",
  // which have no row here.
  return {
      {QStringLiteral("[を取出す]"),
       QStringLiteral("現在の選択範囲だけを取り出し、それ以外を削除します。\r"
                      "例えば、[ファイル名][の数字部分][を取出す]はファイル名の数字部分だけを残します。\r\r"
                      "[を取出す]はデフォルトの操作です。操作を省略すると[を取出す]が適用されます。\r"
                      "上の例は[ファイル名][の数字部分]とだけ書いても同じです。")},
      {QStringLiteral("[を削除]"),
       QStringLiteral("選択範囲を削除します。\r例えば、[ファイル名][の数字部分][の前][を削除]は、ファイル名に数字か含まれる場合、"
                      "数字よりも前の部分を削除します。")},
      {QStringLiteral("[を置換える:ここに入力]"),
       QStringLiteral("選択範囲を別な文字列で置換えます。\r"
                      "例えば、[ファイル名][の指定文字列:犬][を置換える:猫]は、ファイル名の中の「犬」をすべて「猫」に置換えます。")},
      {QStringLiteral("[を桁揃えする:3桁]"),
       QStringLiteral("選択範囲が数字の場合、0を補って桁数を合わせます。\r"
                      "選択範囲がそもそも指定した桁数よりも長い場合、0に限り削除します。\r"
                      "例えば、「2000年12月1日0123」[の数字部分][を桁揃えする:3桁]は「2000年012月001日123」になります。"
                      "「2000」の頭の2は削除できないため、ここだけ4桁になります。")},
      {QStringLiteral("[を小文字にする]"),
       QStringLiteral("選択範囲のアルファベットを小文字にします。\r"
                      "例えば、[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]は、ピリオド区切りの最後の要素"
                      "（=拡張子）を小文字に変換します。")},
      {QStringLiteral("[を大文字にする]"),
       QStringLiteral("選択範囲のアルファベットを大文字にします。\r"
                      "例えば、[ファイル名][の左:1文字][を大文字にする]は、ファイル名が小文字で始まる場合、大文字に直します。")},
  };
}

}  // namespace

const std::vector<RenamerUI_Editor::PaletteRow>& RenamerUI_Editor::PaletteRows(int palette) {
  // The order fixes the palette numbers: 0 for sources, 1 for selectors, 2 for actions. The
  // constructor fills ListBox1 to ListBox3 by the same numbers. The rows are built on the first
  // call and kept.
  static const std::vector<std::vector<PaletteRow>> palettes = {Sources(), Selectors(), Actions()};
  // Gives an out-of-range number something to refer to, since the function returns a reference.
  static const std::vector<PaletteRow> none;
  return palette >= 0 && palette < 3 ? palettes[static_cast<size_t>(palette)] : none;
}

RenamerUI_Editor::Check RenamerUI_Editor::LiveCheck(const QString& script) {
  // An empty script yields no icon and no message, which clears the display.
  if (script.isEmpty()) return {};
  const RenamerStatement statement(script);
  // Refers into the local statement, so the text and position are copied into the result before
  // returning.
  const std::optional<RenamerError>& err = statement.CompileErr();
  if (!err) {
    return {AppResources::RenamerUI_ImgOK16(),
            QStringLiteral("構文は適切です。「プレビュー」ボタンで適用結果をプレビューできます。")};
  }
  Check check;
  // The position counts code points from 0. For "abc" the first character is already outside a
  // group, so the message ends in " at: 0".
  check.message = err->Msg() + QStringLiteral(" at: ") + QString::number(err->Position());
  // Compiling itself reports type 2 for an unknown keyword and type 3 for a bracket error. A type
  // not listed keeps its message and gets no icon.
  switch (err->Type()) {
    case 1:
      check.icon = AppResources::RenamerUI_ImgInfo16();
      break;
    case 2:
      check.icon = AppResources::RenamerUI_ImgWarn16();
      break;
    case 3:
      check.icon = AppResources::RenamerUI_ImgStop16();
      break;
    default:
      break;
  }
  return check;
}

RenamerUI_Editor::RenamerUI_Editor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint) {
  setObjectName(QStringLiteral("RenamerUI_Editor"));
  setWindowTitle(QStringLiteral("ファイル名を編集"));
  setFixedSize(646, 372);

  EFScript = new QPlainTextEdit(this);
  EFScript->setObjectName(QStringLiteral("EFScript"));
  EFScript->setGeometry(115, 14, 511, 44);
  EFScript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EFScript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the palettes instead of typing a tab character, which between groups would be
  // a compile error.
  EFScript->setTabChangesFocus(true);

  auto* staticText1 = Label(QStringLiteral("ファイル名："), QRect(20, 17, 83, 20), this);
  staticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  int left = 20;
  // Goes over the addresses of the members so that each pass can store its list in one of them.
  // With a step of 151 the lists start at x = 20, 171 and 322, the same values as their captions
  // below.
  for (QListWidget** palette : {&ListBox1, &ListBox2, &ListBox3}) {
    auto* list = new KeywordPalette(this);
    list->setGeometry(left, 126, 139, 178);
    list->setFont(PixelFont(12));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setDragEnabled(true);
    // Rows can be dragged out, but nothing can be dropped on or reordered within a palette.
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setDropIndicatorShown(false);
    *palette = list;
    left += 151;
  }
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox3->setObjectName(QStringLiteral("ListBox3"));
  QListWidget* const palettes[] = {ListBox1, ListBox2, ListBox3};
  for (int p = 0; p < 3; ++p) {
    for (const PaletteRow& row : PaletteRows(p)) {
      // Passing the list as parent appends the item to it and gives the list ownership. The help
      // travels with the item under UserRole, where Palette_Change reads it.
      auto* item = new QListWidgetItem(row.keyword, palettes[p]);
      item->setData(Qt::UserRole, row.help);
    }
  }
  Label(QStringLiteral("ソース"), QRect(20, 107, 83, 20), this);
  Label(QStringLiteral("選択"), QRect(171, 107, 83, 20), this);
  Label(QStringLiteral("処理"), QRect(322, 107, 83, 20), this);
  Separator(QRect(0, 92, 646, 4), this);
  Separator(QRect(0, 316, 646, 4), this);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(530, 332, 96, 20);
  PushButton1->setDefault(true);

  PushButton3 = new QPushButton(QStringLiteral("キャンセル"), this);
  PushButton3->setObjectName(QStringLiteral("PushButton3"));
  PushButton3->setGeometry(417, 332, 96, 20);
  // An auto-default button takes the Enter key while it has the focus. With this off, Enter still
  // goes to the default OK button.
  PushButton3->setAutoDefault(false);

  EFDesc = new QPlainTextEdit(this);
  EFDesc->setObjectName(QStringLiteral("EFDesc"));
  EFDesc->setGeometry(473, 126, 153, 178);
  EFDesc->setFont(PixelFont(11));
  EFDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  EFDesc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  PushButton2 = new QPushButton(QStringLiteral("プレビュー"), this);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(20, 332, 96, 20);
  PushButton2->setAutoDefault(false);

  CanErrIcon = new QLabel(this);
  CanErrIcon->setObjectName(QStringLiteral("CanErrIcon"));
  CanErrIcon->setGeometry(115, 64, 16, 16);
  CanErrIcon->setFocusPolicy(Qt::NoFocus);

  STErrMsg = Label(QString(), QRect(140, 64, 483, 20), this);
  STErrMsg->setObjectName(QStringLiteral("STErrMsg"));
  STErrMsg->setFont(PixelFont(11));

  // The chain must be set pair by pair in this order, each call placing its second widget behind
  // the first. It ends with the preview button, although that one stands at the lower left.
  setTabOrder(EFScript, ListBox1);
  setTabOrder(ListBox1, ListBox2);
  setTabOrder(ListBox2, ListBox3);
  setTabOrder(ListBox3, PushButton1);
  setTabOrder(PushButton1, PushButton3);
  setTabOrder(PushButton3, EFDesc);
  setTabOrder(EFDesc, PushButton2);

  // The signals are connected after the widgets are filled, so building the dialog runs none of
  // the handlers.
  connect(EFScript, &QPlainTextEdit::textChanged, this, [this] { EFScript_TextChange(); });
  for (QListWidget* palette : {ListBox1, ListBox2, ListBox3}) {
    // The palette pointer is captured by value, because the loop variable is gone by the time the
    // signal arrives.
    connect(palette, &QListWidget::itemSelectionChanged, this, [this, palette] { Palette_Change(palette); });
    connect(palette, &QListWidget::itemDoubleClicked, this, [this, palette] { Palette_DoubleClick(palette); });
  }
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  // Reached however the dialog finishes, by a button or by the window's close control, so the link
  // to the Renamer is dropped in each case.
  connect(this, &QDialog::finished, this, [this] { Event_Close(); });
}

// Blocks in exec until the dialog is closed. A null renamer closes the dialog instead of opening
// it.
void RenamerUI_Editor::InitWithRenamer(const std::shared_ptr<Renamer>& renamer) {
  linked_ = renamer;
  if (!linked_) {
    close();
    return;
  }
  // Kept unchanged while previews overwrite the Renamer's script, so that cancel can return to it.
  orgScript_ = linked_->Script();
  EFScript->setPlainText(orgScript_);
  EFScript_TextChange();  // also for an empty script, which changes no text
  exec();
}

void RenamerUI_Editor::SetDescription(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  EFDesc->setPlainText(shown);
}

void RenamerUI_Editor::EFScript_TextChange() {
  const Check check = LiveCheck(EFScript->toPlainText());
  // A null image means there is nothing to show; the empty pixmap then removes the icon of the
  // previous check.
  CanErrIcon->setPixmap(check.icon.isNull() ? QPixmap() : QPixmap::fromImage(check.icon));
  STErrMsg->setText(check.message);
}

void RenamerUI_Editor::Palette_Change(QListWidget* palette) {
  const QList<QListWidgetItem*> selected = palette->selectedItems();
  // Clearing the selection also raises this signal. The last help text then stays visible.
  if (selected.isEmpty()) return;
  SetDescription(selected.first()->data(Qt::UserRole).toString());
}

void RenamerUI_Editor::Palette_DoubleClick(QListWidget* palette) {
  const QList<QListWidgetItem*> selected = palette->selectedItems();
  if (selected.isEmpty()) return;
  // Through the area's own cursor: the selection is replaced and undo keeps the step.
  QTextCursor cursor = EFScript->textCursor();
  cursor.insertText(selected.first()->text());
  // textCursor returns a copy, so the moved cursor has to be set back for the caret to stand
  // behind the inserted group. A second double click then adds its group after the first.
  EFScript->setTextCursor(cursor);
}

void RenamerUI_Editor::PushButton1_Action() {
  if (!linked_) return;
  // Closing the dialog resets linked_ through Event_Close. The local copy keeps the Renamer alive
  // and usable until this method is done with it.
  const std::shared_ptr<Renamer> job = linked_;
  job->SetScript(EFScript->toPlainText());
  // The script is handed over before the window is closed. The visibility test afterwards covers
  // both outcomes, whether this call has already closed the dialog or not.
  job->CloseEditorWindow();
  if (isVisible()) close();
}

void RenamerUI_Editor::PushButton2_Action() {
  // Hands over the current text but leaves the dialog open and orgScript_ untouched, so cancel can
  // still undo it.
  if (linked_) linked_->SetScript(EFScript->toPlainText());
}

void RenamerUI_Editor::PushButton3_Action() {
  if (linked_) {
    // Holds the Renamer for the same reason as in PushButton1_Action: linked_ may be reset while
    // the window closes.
    const std::shared_ptr<Renamer> job = linked_;
    // Exactly: a preview that only changed letter case is undone too.
    if (job->Script() != orgScript_) job->SetScript(orgScript_);
    job->CloseEditorWindow();
  }
  // Outside the test for a linked Renamer, so cancel closes the dialog without one too.
  if (isVisible()) close();
}

void RenamerUI_Editor::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer Escape by rejecting at once, and the original script would not be put
  // back after a preview. Plain Escape therefore takes the cancel path; other keys, and Escape
  // with a modifier, keep the default handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    PushButton3_Action();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Gives up this dialog's share in the Renamer. Afterwards OK and preview find no link and do
// nothing until InitWithRenamer sets a new one.
void RenamerUI_Editor::Event_Close() { linked_.reset(); }
