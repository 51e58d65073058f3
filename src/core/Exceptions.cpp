/*
 * Gives exceptions a stack trace, a type name and a message for logs and reports. Constructing a
 * RuntimeException stores raw return addresses, and StackTrace turns them into readable frames on
 * request unless SetStackTrace has replaced them. The functions in the Exceptions namespace take a
 * std::exception and try a dynamic_cast to RuntimeException first, so the program's own classes
 * answer for themselves and foreign ones get a fallback.
 */
#include "core/Exceptions.h"

#include "core/TextFileIO.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

// Turns one backtrace_symbols line "binary(mangled+0x12) [0x...]" into "demangled+0x12".
QString DemangleFrame(const char* symbol) {
  std::string line(symbol);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  // A frame without a symbol name, such as "prog(+0x12) [0x...]", leaves nothing to demangle and
  // comes back whole.
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1)
    return QString::fromLocal8Bit(symbol);
  const std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free. It fails on plain C names
  // such as "main", which are then kept as they stand; "_Z3foov" becomes "foo()".
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  const std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : mangled;
  return QString::fromStdString(name);
}

}  // namespace

RuntimeException::RuntimeException(const QString& message, int errorNumber)
    : message_(message), errorNumber_(errorNumber), whatText_(message.toStdString()) {
  CaptureStack();
}

RuntimeException::~RuntimeException() = default;

const char* RuntimeException::what() const noexcept { return whatText_.c_str(); }

void RuntimeException::SetMessage(const QString& message) {
  message_ = message;
  // what() points into whatText_, so a pointer taken from it before this call must not be used
  // afterwards.
  whatText_ = message.toStdString();
}

void RuntimeException::CaptureStack() {
  // Stores addresses only, at most as many as frames_ holds; the outermost callers of a deeper
  // stack are cut off.
  frameCount_ = ::backtrace(frames_.data(), static_cast<int>(frames_.size()));
}

QStringList RuntimeException::StackTrace() const {
  if (stackOverridden_) return overriddenStack_;
  QStringList result;
  if (frameCount_ <= 0) return result;
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames_.data(), frameCount_),
                                                  std::free);
  // backtrace_symbols returns null when it runs out of memory; the trace is then empty.
  if (!symbols) return result;
  // Frame 0 is CaptureStack, frame 1 this constructor (and any derived constructors, which are
  // inlined or named after the class); skip ours.
  for (int i = 1; i < frameCount_; ++i) {
    const QString frame = DemangleFrame(symbols.get()[i]);
    // Only leading frames are dropped: once one has been kept, a later frame containing
    // "Exception::" stays in the trace.
    if (result.isEmpty() && (frame.contains(QLatin1String("Exception::")) ||
                             frame.contains(QLatin1String("CaptureStack"))))
      continue;
    result << frame;
  }
  return result;
}

void RuntimeException::SetStackTrace(const QStringList& frames) {
  // The flag is separate from the list, so an empty list also counts as a replacement.
  stackOverridden_ = true;
  overriddenStack_ = frames;
}

namespace ErrMng {

OrvelException::OrvelException(const QString& message, int errorNumber, std::exception_ptr cause)
    : RuntimeException(message, errorNumber), cause_(std::move(cause)) {}

}  // namespace ErrMng

namespace Exceptions {

QString FullTypeName(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const RuntimeException*>(&e)) return ours->FullTypeName();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("OutOfMemoryException");
  return QStringLiteral("RuntimeException");
}

QString Message(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const RuntimeException*>(&e)) return ours->Message();
  // A system error in the one wording of its number; what() would word it again, in the system's
  // language, after an English head.
  if (const auto* system = dynamic_cast<const std::system_error*>(&e);
      system && (system->code().category() == std::generic_category() ||
                 system->code().category() == std::system_category())) {
    const QString reason = TextFileIO::ErrnoText(system->code().value());
    const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
    if (!file || file->path1().empty()) return reason;
    // With two paths, as for a rename, the text reads "a → b: reason"; with one, "a: reason".
    QString where = TextFileIO::PathText(file->path1());
    if (!file->path2().empty()) where += QStringLiteral(" → ") + TextFileIO::PathText(file->path2());
    return where + QStringLiteral(": ") + reason;
  }
  // System errors of other categories end here too, since their codes need not be errno numbers.
  return QString::fromUtf8(e.what());
}

QStringList StackTrace(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const RuntimeException*>(&e)) return ours->StackTrace();
  return {};
}

}  // namespace Exceptions
