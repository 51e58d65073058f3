#pragma once
// One update check: the GET to the maker's version endpoint, the reply it accepts, and the
// answers about the outcome (status, new version, address, message). A check lives while its
// request is in flight (the reply holds it) and as long as someone else holds it.
// AppVerCheckerUI shows the outcome to the user. Main thread only.
#include <QString>

#include <memory>

class AppVerCheckerSockert;

// A reply as the version endpoint writes it: lines "!ver=<digits>", "!url=<address>" and a
// message between "!msg:" and "!end". Keys ignore letter case and must start their line;
// a value ends at its own first "="; trailing white space is stripped from every line.
struct VerCheckReply {
  bool valid = false;
  QString ver;
  QString url;
  // The message lines joined by CR.
  QString msg;
};
VerCheckReply ParseVerCheckReply(const QString& text);

class AppVerChecker : public std::enable_shared_from_this<AppVerChecker> {
 public:
  enum Status { kWaiting = 2, kAnswered = 3, kFailed = 4 };

  virtual ~AppVerChecker();
  AppVerChecker(const AppVerChecker&) = delete;
  AppVerChecker& operator=(const AppVerChecker&) = delete;

  // A plain check whose outcome the caller reads; the request leaves at once.
  static std::shared_ptr<AppVerChecker> Start(bool showCheckingUI);

  int GetStatus() const;
  // Whether the reply's version is newer than the running one and than ignoreVer (when not "").
  bool HasUpdate(const QString& ignoreVer) const;
  QString GetUpdateUrl() const { return respUrl_; }
  QString GetUpdateMessage() const { return respMsg_; }
  // The reply's version; formatted: "0520" as "5.2.0", "520" as "5.2.0", other lengths as
  // they are.
  QString GetLastVer(bool formatted) const;
  static QString FormatVersion(const QString& digits);

  bool RespIsErr() const { return respIsErr_; }
  bool IsComplete() const { return isComplete_; }
  // The page text, or the socket's error number as decimal text.
  QString RespContent() const { return respContent_; }
  bool ShowCheckingUI() const { return showCheckingUI_; }

  // The answer, from the socket: an error number (isError) or a page with its HTTP status. An
  // HTTP error page or a page that is no valid reply fails the check; any page moves the
  // check date.
  void SetResponse(bool isError, const QString& text, int httpStatus = 200);

  // The running version in reply form: "0512" for 5.1.2.
  static QString GetAppVer();
  // The digits the request carries: "512" for 5.1.2.
  static QString RequestDigits();

 protected:
  explicit AppVerChecker(bool showCheckingUI);
  // Sends the request; called once by the starter after the object is owned.
  void Send();
  // Called once when the answer is recorded. A plain check does nothing.
  virtual void Complete() {}

 private:
  std::unique_ptr<AppVerCheckerSockert> checkSocket_;
  bool respIsErr_ = false;
  bool isComplete_ = false;
  QString respContent_;
  QString respVer_;
  QString respUrl_;
  QString respMsg_;
  bool showCheckingUI_ = false;
};

// A check whose outcome the user sees: a newer version opens the update window; with
// showCheckingUI, no update and failure are told in a message box.
class AppVerCheckerUI : public AppVerChecker {
 public:
  static std::shared_ptr<AppVerChecker> Start(bool showCheckingUI);

  // The failure box's text for a content (cut to 500 characters).
  static QString FailureText(const QString& content);
  static QString NoUpdateText();

 protected:
  using AppVerChecker::AppVerChecker;
  void Complete() override;
};
