#include "reports/OrvelSystemReport.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"

#include <QString>

#include <memory>

namespace OrvelSystemReport {
namespace {

const QString kDictKey = QStringLiteral("OrvelSystemReport");
const QString kSendKey = QStringLiteral("ShouldSendErrAsDefault");

bool& SendDefault() {
  static bool value = false;
  return value;
}

}  // namespace

bool ShouldSendErrAsDefault() { return SendDefault(); }

void SetShouldSendErrAsDefault(bool value) { SendDefault() = value; }

void InitSystemReport() {
  const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kDictKey);
  if (d && DictionaryServices::CheckSignedDict(d, kDictKey))
    SendDefault() = d->Lookup(kSendKey, true).ToBoolean();
  else
    SendDefault() = true;
}

void SaveSystemRepoert(bool save) {
  const std::shared_ptr<Dictionary> d = DictionaryServices::CreateSignedDict(kDictKey);
  d->SetValue(kSendKey, SendDefault());
  AppPref::AppPref_SetDict(kDictKey, d);
  if (save) AppPref::SaveAppPref();
}

bool SendDefaultService::SendErrAsDefault() const { return ShouldSendErrAsDefault(); }

void SendDefaultService::SetSendErrAsDefault(bool value) {
  SetShouldSendErrAsDefault(value);
  SaveSystemRepoert(false);
}

void Register() { ReportDefaultService::Install(std::make_shared<SendDefaultService>()).KeepForRun(); }

}  // namespace OrvelSystemReport
