/*
 * Evaluates a compiled script against one file. The constructor checks the header and the size
 * fields and cuts the text into instructions and a literal table. Each evaluation empties the
 * stack, loads the literals, runs the instructions and then pops what is left to join the output.
 * Item codes stay unresolved on the stack until an operator or the final join asks for their text,
 * which lets an operator choose the form of an item. The error flag and the serial number counter
 * outlive a single evaluation.
 */
#include "fileinfo/OrvelScriptFInfo.h"

#include "fileinfo/ShiftJisConverter.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "core/StringUtil.h"
#include "core/TypeExchanger.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MacSysInfoMng.h"

#include <QDateTime>
#include <QLocale>

#include <cctype>
#include <chrono>
#include <exception>
#include <limits>

namespace {

const QString kInterpreterSender = QStringLiteral("OScrFInfo");
const QByteArray kHeader = QByteArrayLiteral("OSCR0100TEXTFINF");
// The 16 header bytes and two size fields of four digits.
constexpr qsizetype kHeaderAndSizes = 24;
// The highest index of the stack, not its size: 0 to 100 makes 101 entries.
constexpr int kStackTop = 100;
// References carry three digits.
constexpr size_t kMaxValues = 1000;

bool Is(const QByteArray& entry, const char* code) { return entry.compare(code, Qt::CaseInsensitive) == 0; }

// A four-digit size field as a whole number.
int64_t FieldValue(const QByteArray& field) { return Numbers::ToInt64(Numbers::Val(QString::fromLatin1(field))); }

// Needs exactly '@' and three digits. An entry such as "@1a3" is taken for an item code and, being
// unknown, resolves to "".
bool IsReference(const QByteArray& entry) {
  return entry.size() == 4 && entry[0] == '@' && std::isdigit(static_cast<unsigned char>(entry[1])) &&
         std::isdigit(static_cast<unsigned char>(entry[2])) && std::isdigit(static_cast<unsigned char>(entry[3]));
}

QString NotSet() { return QStringLiteral("未設定"); }

}  // namespace

OrvelScriptFInfo::OrvelScriptFInfo(const QByteArray& code) {
  LogMng::AddToLog(kInterpreterSender, QStringLiteral("初期化を開始します：ソースの有効性を検証"));
  if (code.size() < kHeaderAndSizes) {
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("エラー：ソースが短すぎます"));
    HasError_ = true;
  }
  if (code.size() < kHeader.size()) return;
  if (code.left(kHeader.size()).compare(kHeader, Qt::CaseInsensitive) != 0) {
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("エラー：ヘッダ不一致"));
    HasError_ = true;
    return;
  }
  if (HasError_) return;

  // Size fields that do not fit the text reject it, without a log line.
  const int64_t afterHeader = FieldValue(code.mid(16, 4));
  const int64_t codeLength = FieldValue(code.mid(20, 4));
  // The first field counts from the end of the header, so it includes the 8 bytes of both fields.
  // With fields 0023 and 0008, the code takes 8 bytes and the table 23 - 8 - 8 = 7, which needs a
  // room of at least 15.
  const int64_t room = code.size() - kHeaderAndSizes;
  if (afterHeader < 0 || codeLength < 0 || codeLength > room || afterHeader - codeLength - 8 < 0 ||
      afterHeader - codeLength - 8 > room - codeLength) {
    HasError_ = true;
    return;
  }
  MBCode = code.mid(kHeaderAndSizes, codeLength);
  MBDat = code.mid(kHeaderAndSizes + codeLength, afterHeader - codeLength - 8);
  LogMng::AddToLog(kInterpreterSender, QStringLiteral("初期化完了"));
}

QString OrvelScriptFInfo::GetFInfoOf(const std::filesystem::path& file) {
  LogMng::AddToLog(kInterpreterSender, QStringLiteral("ファイル情報を作成します"));
  RefleshStack();
  if (file.empty()) {
    HasError_ = true;
    return {};
  }
  // Set before anything runs, because ResolveItem and ResolveDate read the file from here.
  TargetFile = file;
  if (HasError_) return {};
  LogMng::AddToLog(kInterpreterSender, QStringLiteral("ファイルの有効性を確認しました"));

  // A read that the code text cannot satisfy ends the evaluation with what is joined so far.
  try {
    // The literals go in first, so that their positions in ArrStr match the numbers the compiler
    // wrote as "@nnn". Operator results are appended after them.
    LoadLiterals();
    RunCode();
  } catch (const std::exception& e) {
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("RunCode: ") + ErrMng::ExceptionText(e));
    // Nothing has been joined at this point, so a failure while running gives "".
    return {};
  }
  // Entries come off the stack last first, so each text is put in front of the ones before it to
  // restore the script's order.
  QString text;
  try {
    while (!EOS) text.prepend(ResolveItem(Pop()));
  } catch (const std::exception& e) {
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("ResolveItem: ") + ErrMng::ExceptionText(e));
    // Holds the texts of the entries above the failing one, which is the tail of the output.
    return text;
  }
  LogMng::AddToLog(kInterpreterSender, QStringLiteral("ファイル情報作成を完了しました"));
  return text;
}

void OrvelScriptFInfo::LoadLiterals() {
  ShiftJisConverter& shiftJis = ShiftJisConverter::ForThisThread();
  qsizetype pos = 0;
  while (MBDat.size() - pos > 4) {
    // A length of zero bytes (or none) ends the table.
    const int64_t field = FieldValue(MBDat.mid(pos, 4));
    if (field < 5) break;
    // The length field counts its own four bytes: "0007ABC" holds a literal of 3 bytes.
    const int64_t length = field - 4;
    if (length > MBDat.size() - pos - 4) throw OutOfBoundsException(QStringLiteral("Literal beyond the table"));
    const QString value = shiftJis.Decode(MBDat.mid(pos + 4, length));
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("Item:") + value);
    ArrStr.push_back(value);
    pos += length + 4;
  }
}

void OrvelScriptFInfo::RunCode() {
  for (qsizetype pos = 0; pos < MBCode.size(); pos += 4) {
    if (MBCode.size() - pos < 4) throw OutOfBoundsException(QStringLiteral("Instruction cut off"));
    const QByteArray instruction = MBCode.mid(pos, 4);
    const bool left = Is(instruction, "LEFT");
    if (left || Is(instruction, "RIGH")) {
      // The count lies on top, because the compiler writes its reference right before the
      // operator. For NAME @000 LEFT with literal 0 being "3", a name "photo.jpg" gives "pho".
      const QString count = ResolveItem(Pop());
      const QString text = ResolveItem(Pop());
      const int64_t n = Numbers::ToInt64(Numbers::Val(count));
      PushResult(left ? StringUtil::LeftCodePoints(text, n) : StringUtil::RightCodePoints(text, n));
    } else if (Is(instruction, "COMP")) {
      // The form matters only for an operand that is still an item code, such as SIZE. A reference
      // is text already and comes back unchanged.
      PushResult(ResolveItem(Pop(), Mode::Comp));
    } else if (Is(instruction, "SIMP")) {
      PushResult(ResolveItem(Pop(), Mode::Simp));
    } else if (Is(instruction, "INDX")) {
      // The first serial number fixes the width and the start; later ones count on.
      const QString start = ResolveItem(Pop());
      if (IndexFormat.isEmpty()) {
        // The start "007" gives the format "000" and the counter 7, so the numbers run 007, 008
        // and so on. The width is counted in Shift-JIS bytes. Once the format is set, the start
        // values of later INDX instructions are popped and ignored.
        IndexFormat = QString(ShiftJisConverter::ForThisThread().Encode(start).size(), QLatin1Char('0'));
        IndexCounter = Numbers::ToInt64(Numbers::Val(start));
      }
      const QString number = Numbers::Format(double(IndexCounter), IndexFormat);
      // Stops at the largest value, since going past it would overflow a signed integer.
      if (IndexCounter < std::numeric_limits<int64_t>::max()) ++IndexCounter;
      PushResult(number);
    } else {
      // Item codes, references and unknown codes alike are pushed as they are; an unknown one adds
      // no text when it is resolved.
      Push(instruction);
    }
  }
}

void OrvelScriptFInfo::PushResult(const QString& result) {
  ArrStr.push_back(result);
  // With 1000 values the last index is 999, the highest that three digits can name.
  if (ArrStr.size() > kMaxValues) throw OutOfBoundsException(QStringLiteral("Too many values"));
  Push(QByteArray(1, '@') + Numbers::Format(double(ArrStr.size() - 1), QStringLiteral("000")).toLatin1());
}

QByteArray OrvelScriptFInfo::Pop() {
  if (StackIndex < 0) {
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("StackError"));
    return {};
  }
  const QByteArray entry = Stack[StackIndex--];
  // EOS turns true as the last entry leaves, which is what ends the joining loop in GetFInfoOf.
  // Popping an empty stack gives an empty entry, and that resolves to "".
  if (StackIndex < 0) EOS = true;
  return entry;
}

void OrvelScriptFInfo::Push(const QByteArray& entry) {
  if (StackIndex >= kStackTop) {
    // The running evaluation goes on without the dropped entry; the flag makes later calls of
    // GetFInfoOf return "".
    HasError_ = true;
    LogMng::AddToLog(kInterpreterSender, QStringLiteral("StackOverFlow"));
    return;
  }
  Stack[++StackIndex] = entry;
  EOS = false;
}

void OrvelScriptFInfo::RefleshStack() {
  ArrStr.clear();
  // Old entries stay in the array but are out of reach, as only the index decides what is on the
  // stack.
  StackIndex = -1;
  EOS = true;
}

QString OrvelScriptFInfo::ResolveItem(const QByteArray& entry, Mode mode) {
  if (TargetFile.empty()) return {};
  if (IsReference(entry)) {
    // "@012" gives 0 * 100 + 1 * 10 + 2 = 12.
    const size_t index = size_t(entry[1] - '0') * 100 + size_t(entry[2] - '0') * 10 + size_t(entry[3] - '0');
    if (index >= ArrStr.size()) throw OutOfBoundsException(QStringLiteral("No value @") + QString::number(index));
    return ArrStr[index];
  }
  if (Is(entry, "NAME")) return FileFacts::Name(TargetFile);
  if (Is(entry, "CRDA")) return ResolveDate(true, mode);
  if (Is(entry, "MDDA")) return ResolveDate(false, mode);
  if (Is(entry, "KIND")) return {};
  if (Is(entry, "TYPE")) return NotSet();
  if (Is(entry, "CRAT")) {
    const QString extension = BasicFileInfo::FInfo_GetFileNameExtension(TargetFile);
    return extension.isEmpty() || extension.front() == QChar(0) ? NotSet() : extension;
  }
  if (Is(entry, "LABE"))
    return MacSysInfoMng::MacSys_GetLabelStrAtIndex(BasicFileInfo::FInfo_GetFileLabel(TargetFile));
  if (Is(entry, "SIZE")) {
    const int64_t length = FileFacts::Length(TargetFile);
    // The detailed form is the exact count: 2048 gives "2048Byte".
    if (mode == Mode::Comp) return QString::number(length) + QStringLiteral("Byte");
    return TypeExchanger::TCast_MakeSizeStr(length, mode == Mode::Simp ? QStringLiteral("####") : QStringLiteral("####.##"));
  }
  // No reader of a picture's pixel size stands behind this item.
  if (Is(entry, "PSIZ")) return QStringLiteral("不明");
  if (Is(entry, "COMM")) return BasicFileInfo::FInfo_GetFileComment(TargetFile);
  if (Is(entry, "EXTE")) return BasicFileInfo::FInfo_GetFileNameExtension(TargetFile);
  // A line break is a lone carriage return, without a line feed.
  if (Is(entry, "C013")) return QStringLiteral("\r");
  return {};
}

QString OrvelScriptFInfo::ResolveDate(bool creation, Mode mode) const {
  const std::optional<FileFacts::FileTime> time =
      creation ? FileFacts::CreationDate(TargetFile) : FileFacts::ModificationDate(TargetFile);
  // GetFInfoOf catches this. Thrown while an operator resolves its operand, it empties the whole
  // result; thrown during the final join, it keeps the texts already joined.
  if (!time) throw IOException(QStringLiteral("No date"));
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  // QDateTime converts to local time here, so the day is the one on the local calendar.
  const QDate date = QDateTime::fromMSecsSinceEpoch(ms).date();
  if (mode == Mode::Comp) return QLocale::system().toString(date, QLocale::LongFormat);
  if (mode == Mode::Simp) {
    const QString twoDigits = QStringLiteral("00");
    return Numbers::Format(date.year(), twoDigits) + Numbers::Format(date.month(), twoDigits) +
           Numbers::Format(date.day(), twoDigits);
  }
  return QLocale::system().toString(date, QLocale::ShortFormat);
}
