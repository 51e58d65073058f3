#pragma once
// The search folder's query: a MetadataQuery for one keyword whose reports it keeps and hands to
// its folder through two callbacks. A report of added or removed results is stored (the three
// lists of the last such report) and OnChange runs while further reports are held back; a report
// of changed results only is logged and otherwise ignored. Completion runs OnComplete. Callbacks
// run with failures dropped.
//
// QueryString is the search written in the other desktop's query language, for the log only:
// nothing parses or runs it. The keyword reaches the back end only as a value.
//
// Log rows (sender "OrvelSpotlightQuery"): "Changed:" and "Add:<n> ,Removed:<n>" for every change
// report, "Call OnChanged" before the folder is called, "Complete:", and "Stop:" for every Stop.
//
// Main thread only. Releasing the query stops its back end (no row is logged then).
#include "search/MetadataQuery.h"

#include <QString>

#include <memory>

class MivoCallback;

namespace OrvelSpotlightFolderMng {

class OrvelSpotlightQuery {
 public:
  explicit OrvelSpotlightQuery(std::unique_ptr<MetadataQuery> query);
  ~OrvelSpotlightQuery();
  OrvelSpotlightQuery(const OrvelSpotlightQuery&) = delete;
  OrvelSpotlightQuery& operator=(const OrvelSpotlightQuery&) = delete;

  void SetKeyword(const QString& keyword);
  QString QueryString() const { return queryString_; }
  void Start();
  // Logs "Stop:" with the query text, then stops the back end.
  void Stop();

  const MetadataItems& ItemLastAdd() const { return LastAdd; }
  const MetadataItems& ItemLastChanged() const { return LastChange; }
  const MetadataItems& ItemLastRemove() const { return LastRemove; }

  std::shared_ptr<MivoCallback> OnChange;
  std::shared_ptr<MivoCallback> OnComplete;

 private:
  void Changed(const MetadataItems& added, const MetadataItems& changed, const MetadataItems& removed);
  void Completed();

  MetadataItems LastAdd;
  MetadataItems LastChange;
  MetadataItems LastRemove;
  std::unique_ptr<MetadataQuery> query_;
  QString queryString_;
};

}  // namespace OrvelSpotlightFolderMng
