/*
 * Compiles a rename script into a flat list of elements and runs that list for a file. Compiling
 * first cuts the whole script into bracketed groups and only then looks up keywords, so a bracket
 * error leaves the list untouched. Append keeps the list well formed by inserting implicit
 * elements between kinds that can't follow each other directly. Execute walks the list with one
 * current operand: a source replaces it, after the old text was added to the result, and selectors
 * and actions work on it in place. Diagnostics stay in the elements until the walk is over.
 */
#include "renamer/RenamerStatement.h"

#include "renamer/RenamerAction.h"
#include "renamer/RenamerErrorReportable.h"
#include "renamer/RenamerOperand.h"
#include "renamer/RenamerSelector.h"
#include "renamer/RenamerSource.h"
#include "renamer/RenamerText.h"

#include <functional>
#include <string>
#include <utility>

namespace {

struct Keyword {
  const char32_t* text;
  // Makes a new element on each call. Elements hold their own option, and the number source its
  // counter, so two groups with the same keyword must not share one.
  std::function<std::shared_ptr<RenamerElement>()> make;
};

template <typename Element>
std::shared_ptr<RenamerElement> Make() {
  return std::make_shared<Element>();
}

// Searched in this order.
const std::vector<Keyword>& Keywords() {
  // Keywords are compared whole, not by prefix, so "の指定文字列" doesn't hide the longer "の指定文字列以外"
  // further down.
  static const std::vector<Keyword> table{
      {U"作成日", Make<RenamerSource_CrDate>},
      {U"表示ファイル名", Make<RenamerSource_DispName>},
      {U"拡張子", Make<RenamerSource_Extension>},
      {U"ファイルサイズ", Make<RenamerSource_FileSize>},
      {U"修正日", Make<RenamerSource_ModDate>},
      {U"ファイル名", Make<RenamerSource_Name>},
      {U"文字列", Make<RenamerSource_Text>},
      {U"連番", Make<RenamerSource_Number>},
      {U"の後", Make<RenamerSelector_After>},
      {U"の前", Make<RenamerSelector_Brfore>},
      {U"の最初の要素", Make<RenamerSelector_First>},
      {U"の最後の要素", Make<RenamerSelector_Last>},
      {U"の左", Make<RenamerSelector_Left>},
      {U"の指定文字列", Make<RenamerSelector_Match>},
      {U"の数字部分", Make<RenamerSelector_Number>},
      {U"の右", Make<RenamerSelector_Right>},
      {U"の指定文字列以外", Make<RenamerSelector_UnMatch>},
      {U"を削除", Make<RenamerAction_Delete>},
      {U"を確定する", Make<RenamerAction_Fix>},
      {U"を桁揃えする", Make<RenamerAction_Format>},
      {U"を取出す", Make<RenamerAction_Get>},
      {U"を小文字にする", Make<RenamerAction_Lowercase>},
      {U"を置換える", Make<RenamerAction_Replace>},
      {U"を半角にする", Make<RenamerAction_ToSingleByte>},
      {U"を大文字にする", Make<RenamerAction_Uppercae>},
  };
  return table;
}

enum class Kind { None, Source, Selector, Action };

Kind KindOf(const RenamerElement* element) {
  if (!element) return Kind::None;
  if (dynamic_cast<const RenamerSource*>(element)) return Kind::Source;
  if (dynamic_cast<const RenamerSelector*>(element)) return Kind::Selector;
  if (dynamic_cast<const RenamerAction*>(element)) return Kind::Action;
  return Kind::None;
}

// Put before the content of a 「…」 group so that it takes the same lookup path as [文字列:…]. Only the
// first colon separates keyword and option, so 「a:b」 keeps "a:b" as its text.
const QString kTextPrefix = QStringLiteral("文字列:");
const QString kOutsideGroup =
    QStringLiteral("コンテキストがありません：「 」または [ ]で囲われていない文字列があります。");

}  // namespace

RenamerStatement::RenamerStatement(const QString& script) {
  if (!script.isEmpty()) InitWithString(script);
}

void RenamerStatement::InitWithString(const QString& script) {
  const std::u32string characters = RenamerText::ToUcs4(script);
  // Each element's text and where its opening bracket is.
  std::vector<std::pair<QString, int64_t>> elementTexts;
  // The bracket that ends the open group, or 0 between groups.
  char32_t closer = 0;
  size_t opened = 0;
  std::u32string content;
  for (size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    // Inside a group only its own closer counts. Other brackets are plain text: 「a[1]」 yields
    // "a[1]".
    if (closer != 0 && c == closer) {
      elementTexts.emplace_back((c == U'」' ? kTextPrefix : QString()) + RenamerText::FromUcs4(content),
                                int64_t(opened));
      content.clear();
      closer = 0;
    } else if (closer != 0) {
      content.push_back(c);
    } else if (c == U'[') {
      closer = U']';
      opened = i;
    } else if (c == U'「') {
      closer = U'」';
      opened = i;
    } else {
      // Nothing has been appended yet at this point, so returning leaves the statement without
      // elements.
      CompileErr_ = RenamerError(3, int64_t(i), kOutsideGroup);
      return;
    }
  }
  if (closer != 0) {
    CompileErr_ = RenamerError(3, int64_t(characters.size()),
                               RenamerText::FromUcs4(std::u32string(1, closer)) + QStringLiteral("がありません"));
    return;
  }
  // An unknown keyword yields null and is skipped while the rest still compiles. Each such group
  // overwrites CompileErr_, so the last one remains.
  for (const auto& [text, position] : elementTexts)
    if (std::shared_ptr<RenamerElement> element = PrGetElementByElemString(text, position)) Append(std::move(element));
}

std::shared_ptr<RenamerElement> RenamerStatement::PrGetElementByElemString(const QString& elementText,
                                                                          int64_t position) {
  const qsizetype colon = elementText.indexOf(QLatin1Char(':'));
  const std::u32string keyword = RenamerText::ToUcs4(colon < 0 ? elementText : elementText.left(colon));
  for (const Keyword& entry : Keywords()) {
    if (!RenamerText::EqualsIgnoringCase(keyword, entry.text)) continue;
    std::shared_ptr<RenamerElement> element = entry.make();
    // Without a colon the element keeps the option it was made with; "[文字列:]" sets an empty one.
    if (colon >= 0) element->SetOptions(elementText.mid(colon + 1));
    return element;
  }
  CompileErr_ = RenamerError(2, position, QStringLiteral("不明な要素です : ") + elementText);
  return nullptr;
}

void RenamerStatement::Append(std::shared_ptr<RenamerElement> element) {
  if (!element) return;
  const Kind last = KindOf(LastElem_.get());
  const Kind added = KindOf(element.get());
  std::shared_ptr<RenamerElement> implicit;
  // A leading selector or action gets an empty text source to work on. A source not followed by a
  // selector, or a selector followed by a source, is completed with Get. After an action, a new
  // source or selector is preceded by Fix. So [ファイル名][の左:3文字][連番:001から] becomes Name, Left, Get,
  // Number. Selectors in a row and actions in a row need nothing between them.
  if (last == Kind::None && added != Kind::Source)
    implicit = std::make_shared<RenamerSource_Text>();
  else if ((last == Kind::Source && added != Kind::Selector) || (last == Kind::Selector && added == Kind::Source))
    implicit = std::make_shared<RenamerAction_Get>();
  else if (last == Kind::Action && added != Kind::Action)
    implicit = std::make_shared<RenamerAction_Fix>();
  if (implicit) Elems_.push_back(std::move(implicit));
  Elems_.push_back(element);
  LastElem_ = std::move(element);
}

QString RenamerStatement::Execute(const RenamerFileFacts* file, RenamerErrorReportable* reporter) {
  if (Elems_.empty()) return {};
  const Kind last = KindOf(Elems_.back().get());
  // Completes a script that ends without an action. The list then ends in an action, so later runs
  // add nothing here.
  if (last == Kind::Source || last == Kind::Selector) Append(std::make_shared<RenamerAction_Get>());

  // The name is held to the operand's limit as well: terms beyond it would only be cut.
  std::u32string result;
  auto take = [&result](const RenamerOperand& operand) {
    const std::u32string text = RenamerText::ToUcs4(operand.Source());
    // The result never grows past MaxLength, so this subtraction can't wrap below zero.
    const size_t room = size_t(RenamerOperand::MaxLength) - result.size();
    result.append(text, 0, std::min(room, text.size()));
  };
  std::optional<RenamerOperand> operand;
  for (const std::shared_ptr<RenamerElement>& element : Elems_) {
    if (auto* source = dynamic_cast<RenamerSource*>(element.get())) {
      // A new source starts the next term, so the finished term's text is saved before its operand
      // is replaced.
      if (operand) take(*operand);
      operand = source->GetSourceOf(file);
    } else if (auto* selector = dynamic_cast<RenamerSelector*>(element.get())) {
      selector->MakeSelectionOf(operand ? &*operand : nullptr);
    } else if (auto* action = dynamic_cast<RenamerAction*>(element.get())) {
      action->RunActionFor(operand ? &*operand : nullptr);
    }
  }
  // No source follows the last term, so its text is added here.
  if (operand) take(*operand);
  // Goes through the elements in script order, whatever order their diagnostics arose in.
  if (reporter)
    for (const std::shared_ptr<RenamerElement>& element : Elems_)
      if (const std::optional<RenamerError>& err = element->GetLastError()) reporter->ReportError(*err);
  return RenamerText::FromUcs4(result);
}
