// Every dropped exception is logged through ErrMng (docs/architecture.md, "Errors"). This guard
// reads the sources and lists the catch blocks that drop what they caught without a word.
//
// The rule, kept simple on purpose: a catch block keeps it when its body
//  - uses what it caught: names its parameter, or calls std::current_exception() (to log the
//    text, keep the exception or hand it on), or
//  - throws (a rethrow, or another exception that carries the first), or
//  - holds a comment, which says why dropping the exception is right.
// Anything else drops the exception without a trace: an empty body, a fixed log text, a default
// returned, a flag set.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One catch block: the line it starts on, the name its parameter gives the exception (empty
// for "..." and an unnamed one), its body with comments and literals blanked, and whether the
// body holds a comment.
struct CatchBlock {
  int line = 0;
  QString name;
  QString body;
  bool commented = false;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The run of word characters that ends right before at.
QString WordBefore(const QString& text, qsizetype at) {
  qsizetype start = at;
  while (start > 0 && (IsWordChar(text[start - 1]) || text[start - 1] == QLatin1Char('\''))) --start;
  return text.mid(start, at - start);
}

// A quote inside a number (1'000) separates digits; elsewhere it starts a character literal.
bool IsDigitSeparator(const QString& text, qsizetype at) {
  const QString word = WordBefore(text, at);
  return !word.isEmpty() && word.front().isDigit();
}

// The source with comments and the insides of string and character literals blanked to spaces
// (line breaks kept, so lines still count), and which characters belong to comments.
struct Blanked {
  QString code;
  std::vector<bool> comment;
};

Blanked Blank(const QString& text) {
  const qsizetype n = text.size();
  Blanked out{text, std::vector<bool>(size_t(n), false)};
  const auto blank = [&](qsizetype from, qsizetype to, bool isComment) {
    for (qsizetype k = from; k < std::min(to, n); ++k) {
      if (text[k] != QLatin1Char('\n')) out.code[k] = QLatin1Char(' ');
      out.comment[size_t(k)] = isComment;
    }
  };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
      qsizetype end = text.indexOf(QLatin1Char('\n'), i);
      if (end < 0) end = n;
      blank(i, end, true);
      i = end;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      end = end < 0 ? n : end + 2;
      blank(i, end, true);
      i = end;
    } else if (c == QLatin1Char('"') && QStringList{"R", "u8R", "uR", "UR", "LR"}.contains(WordBefore(text, i))) {
      // R"delim( ... )delim"
      const qsizetype open = text.indexOf(QLatin1Char('('), i);
      const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
      qsizetype end = open < 0 ? -1 : text.indexOf(close, open);
      end = end < 0 ? n : end + close.size();
      blank(i + 1, end - 1, false);
      i = end;
    } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !IsDigitSeparator(text, i))) {
      qsizetype k = i + 1;
      while (k < n && text[k] != c && text[k] != QLatin1Char('\n')) k += text[k] == QLatin1Char('\\') ? 2 : 1;
      blank(i + 1, k, false);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The index of the bracket that closes the one at open, or -1.
qsizetype Closing(const QString& code, qsizetype open) {
  if (open < 0 || open >= code.size()) return -1;
  const QChar opening = code[open];
  const QChar closing = opening == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
  int depth = 0;
  for (qsizetype k = open; k < code.size(); ++k) {
    if (code[k] == opening) ++depth;
    if (code[k] == closing && --depth == 0) return k;
  }
  return -1;
}

QString ParameterName(const QString& declaration) {
  static const QRegularExpression named(QStringLiteral("[\\s&*]([A-Za-z_]\\w*)$"));
  const QRegularExpressionMatch m = named.match(declaration.trimmed());
  return m.hasMatch() ? m.captured(1) : QString();
}

std::vector<CatchBlock> CatchBlocks(const QString& text) {
  static const QRegularExpression catchWord(QStringLiteral("\\bcatch\\s*\\("));
  const Blanked source = Blank(text);
  std::vector<CatchBlock> blocks;
  for (auto it = catchWord.globalMatch(source.code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    CatchBlock block;
    block.line = int(source.code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    const qsizetype open = m.capturedEnd() - 1;
    const qsizetype close = Closing(source.code, open);
    const qsizetype brace = close < 0 ? -1 : source.code.indexOf(QLatin1Char('{'), close);
    const qsizetype end = Closing(source.code, brace);
    if (end > brace) {
      // An unreadable block stays empty, and so is listed.
      block.name = ParameterName(source.code.mid(open + 1, close - open - 1));
      block.body = source.code.mid(brace + 1, end - brace - 1);
      block.commented = std::any_of(source.comment.begin() + brace + 1, source.comment.begin() + end,
                                    [](bool isComment) { return isComment; });
    }
    blocks.push_back(block);
  }
  return blocks;
}

bool KeepsTheRule(const CatchBlock& block) {
  static const QRegularExpression handled(QStringLiteral("\\b(throw|current_exception)\\b"));
  if (block.commented || block.body.contains(handled)) return true;
  return !block.name.isEmpty() &&
         block.body.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(block.name))));
}

TEST(DroppedExceptionsTest, TheRuleTellsADroppedExceptionFromOneLoggedHandedOnOrExplained) {
  const struct {
    const char* name;
    const char* source;
    bool keeps;
  } cases[] = {
      {"empty body", "try { f(); } catch (...) {}", false},
      {"a default returned", "try { return f(); } catch (const std::exception&) { return 0; }", false},
      {"a fixed log text", "try { f(); } catch (...) { ErrMng::LogError(kSender, QStringLiteral(\"failed\")); }", false},
      {"a flag set, the parameter unused", "try { f(); } catch (const IOException& e) { failed = true; }", false},
      {"nested braces, nothing said", "try { f(); } catch (...) { if (x) { y(); } }", false},
      {"its text logged", "try { f(); } catch (const std::exception& e) { ErrMng::LogError(kSender, e); }", true},
      {"its message kept", "try { f(); } catch (const RuntimeException& e) { whyNot = e.Message(); }", true},
      {"the exception in flight kept", "try { f(); } catch (...) { failure = std::current_exception(); }", true},
      {"rethrown", "try { f(); } catch (...) {\n  Unlock();\n  throw;\n}", true},
      {"a comment says why", "try { f(); } catch (const Cancelled&) {\n  // The caller asked for the stop.\n  return {};\n}",
       true},
      {"a comment on the brace's line", "try { f(); } catch (...) {  // a probe: failure is its answer\n  return false;\n}",
       true},
      {"a block comment", "try { f(); } catch (...) { /* gone with the window */ }", true},
      {"a comment before the catch only", "try {\n  f();\n  // why\n} catch (...) {\n  return false;\n}", false},
      {"the name only inside a text", "try { f(); } catch (const std::exception& e) { Log(\"e\"); }", false},
      {"a comment only inside a text", "try { f(); } catch (...) { Log(\"// no comment\"); }", false},
      {"throw only inside a raw text", "try { f(); } catch (...) { Log(R\"x(throw \")\" )x\"); }", false},
      {"a digit separator and a character before", "int k = 1'000; QChar q(u'\\''); try { f(); } catch (...) {}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CatchBlock> blocks = CatchBlocks(QString::fromUtf8(c.source));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(KeepsTheRule(blocks[0]), c.keeps);
  }
}

TEST(DroppedExceptionsTest, BlocksAreFoundWithTheirLinesAndNoneInTextsOrComments) {
  const QString source = QStringLiteral(
      "// catch (...) {}\n"
      "void f() {\n"
      "  try { g(); } catch (const A& a) { Log(a); }\n"
      "  Log(\"catch (...) {}\");\n"
      "  try {\n"
      "    g();\n"
      "  } catch (...) {\n"
      "  }\n"
      "}\n");
  const std::vector<CatchBlock> blocks = CatchBlocks(source);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].line, 3);
  EXPECT_EQ(blocks[0].name, QStringLiteral("a"));
  EXPECT_TRUE(KeepsTheRule(blocks[0]));
  EXPECT_EQ(blocks[1].line, 7);
  EXPECT_TRUE(blocks[1].name.isEmpty());
  EXPECT_FALSE(KeepsTheRule(blocks[1]));
}

TEST(DroppedExceptionsTest, EveryCatchBlockInTheSourcesLogsHandsOnOrSaysWhy) {
  const QDir root(QStringLiteral(ORVEL_SOURCE_DIR));
  QStringList dropping;
  int blocks = 0;
  for (QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString relative = root.relativeFilePath(file.fileName());
    for (const CatchBlock& block : CatchBlocks(QString::fromUtf8(file.readAll()))) {
      ++blocks;
      if (!KeepsTheRule(block)) dropping << relative + QLatin1Char(':') + QString::number(block.line);
    }
  }
  EXPECT_GT(blocks, 200);  // the sources were read
  EXPECT_TRUE(dropping.isEmpty()) << "catch blocks that drop the exception without logging its text, handing it on "
                                     "or a comment saying why:\n  "
                                  << dropping.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace
