/*
 * Passes a MetadataQuery's reports on to whoever set the two callbacks. The constructor hooks
 * handlers into the back end; a report with additions or removals is first stored in the three
 * lists, and only then does OnChange run, so that its target can read them through the accessors.
 * The callbacks and the keyword are meant to be set before Start.
 */
#include "search/OrvelSpotlightQuery.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MivoCallback.h"

namespace OrvelSpotlightFolderMng {
namespace {

const QString kSpotlightQuerySender = QStringLiteral("OrvelSpotlightQuery");

}  // namespace

OrvelSpotlightQuery::OrvelSpotlightQuery(std::unique_ptr<MetadataQuery> query) : query_(std::move(query)) {
  if (!query_) throw NilObjectException();
  query_->SetHandlers(
      [this](const MetadataItems& added, const MetadataItems& changed, const MetadataItems& removed) {
        Changed(added, changed, removed);
      },
      [this] { Completed(); });
}

OrvelSpotlightQuery::~OrvelSpotlightQuery() {
  // The handlers capture this, so they are unhooked before the back end is torn down and cannot
  // call into a half-destroyed object.
  query_->SetHandlers(nullptr, nullptr);
  query_.reset();  // the back end stops and joins its thread
}

void OrvelSpotlightQuery::SetKeyword(const QString& keyword) {
  query_->SetKeyword(keyword);
  // For the keyword cat the text ends in kMDItemDisplayName=='*cat*'c.
  queryString_ = QStringLiteral(
                     "(kMDItemContentTypeTree=='*image*'||kMDItemContentType=='*folder*')&&kMDItemDisplayName=='*") +
                 keyword + QStringLiteral("*'c");
}

void OrvelSpotlightQuery::Start() { query_->Start(); }

void OrvelSpotlightQuery::Stop() {
  LogMng::AddToLog(kSpotlightQuerySender, QStringLiteral("Stop:") + queryString_);
  query_->Stop();
}

void OrvelSpotlightQuery::Changed(const MetadataItems& added, const MetadataItems& changed,
                                  const MetadataItems& removed) {
  LogMng::AddToLog(kSpotlightQuerySender, QStringLiteral("Changed:") + queryString_);
  LogMng::AddToLog(kSpotlightQuerySender, QStringLiteral("Add:") + QString::number(added.size()) + QStringLiteral(" ,Removed:") +
                                QString::number(removed.size()));
  // The lists of the previous report stay as they are here, LastChange included.
  if (added.empty() && removed.empty()) return;
  // Held back while the folder merges, so that no report lands in the middle of a merge.
  query_->DisableUpdates();
  LastAdd = added;
  LastChange = changed;
  LastRemove = removed;
  // The local copy keeps the callback alive while it runs, even if OnChange is reassigned
  // meanwhile.
  if (const std::shared_ptr<MivoCallback> callback = OnChange) {
    LogMng::AddToLog(kSpotlightQuerySender, QStringLiteral("Call OnChanged"));
    callback->Execute(false);
  }
  query_->EnableUpdates();
}

void OrvelSpotlightQuery::Completed() {
  LogMng::AddToLog(kSpotlightQuerySender, QStringLiteral("Complete:") + queryString_);
  if (const std::shared_ptr<MivoCallback> callback = OnComplete) callback->Execute(false);
}

}  // namespace OrvelSpotlightFolderMng
