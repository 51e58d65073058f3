#pragma once
// The program's exception hierarchy. Every class reports its full type name, which log lines
// and error reports show ("Exception:" + FullTypeName() + ";" + message).
//
// Each exception records the call stack where it was constructed; the frames are symbolised
// only when StackTrace() is asked for, so throwing stays cheap.
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <string>

class RuntimeException : public std::exception {
 public:
  explicit RuntimeException(const QString& message = {}, int errorNumber = 0);
  ~RuntimeException() override;

  const char* what() const noexcept override;
  virtual QString FullTypeName() const { return QStringLiteral("RuntimeException"); }

  const QString& Message() const { return message_; }
  void SetMessage(const QString& message);
  int ErrorNumber() const { return errorNumber_; }
  void SetErrorNumber(int number) { errorNumber_ = number; }

  // Demangled frames, innermost first, without the exception's own constructor frames.
  QStringList StackTrace() const;
  // Replaces the recorded stack (tests use it to pin texts).
  void SetStackTrace(const QStringList& frames);

 private:
  void CaptureStack();

  QString message_;
  int errorNumber_ = 0;
  std::string whatText_;
  std::array<void*, 48> frames_{};
  int frameCount_ = 0;
  bool stackOverridden_ = false;
  QStringList overriddenStack_;
};

#define ORVEL_DECLARE_EXCEPTION(Name)                                                   \
  class Name : public RuntimeException {                                                \
   public:                                                                              \
    using RuntimeException::RuntimeException;                                           \
    QString FullTypeName() const override { return QStringLiteral(#Name); }             \
  };

ORVEL_DECLARE_EXCEPTION(NilObjectException)
ORVEL_DECLARE_EXCEPTION(OutOfBoundsException)
ORVEL_DECLARE_EXCEPTION(KeyNotFoundException)
ORVEL_DECLARE_EXCEPTION(TypeMismatchException)
ORVEL_DECLARE_EXCEPTION(UnsupportedOperationException)
ORVEL_DECLARE_EXCEPTION(IOException)
ORVEL_DECLARE_EXCEPTION(ThreadOperationUnsupportedException)
ORVEL_DECLARE_EXCEPTION(OutOfMemoryException)

#undef ORVEL_DECLARE_EXCEPTION

namespace ErrMng {

// The program's own failure, optionally wrapping the failure that caused it.
class OrvelException : public RuntimeException {
 public:
  explicit OrvelException(const QString& message = {}, int errorNumber = 0,
                          std::exception_ptr cause = nullptr);
  QString FullTypeName() const override { return QStringLiteral("ErrMng.OrvelException"); }

  std::exception_ptr Cause() const { return cause_; }
  void SetCause(std::exception_ptr cause) { cause_ = std::move(cause); }

 private:
  std::exception_ptr cause_;
};

}  // namespace ErrMng

namespace Exceptions {

// The full type name of any exception: ours report their own; std::bad_alloc is
// "OutOfMemoryException"; every other std::exception is "RuntimeException".
QString FullTypeName(const std::exception& e);
// The message of any exception: ours, Message(); a system error, its number in
// TextFileIO::ErrnoText's words (after the paths of a file-system error); others, what() as UTF-8.
QString Message(const std::exception& e);
// The stack of one of ours, else empty.
QStringList StackTrace(const std::exception& e);

}  // namespace Exceptions
