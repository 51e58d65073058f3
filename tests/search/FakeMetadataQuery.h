#pragma once
// A MetadataQuery that searches nothing: the test sends its reports, and a record shared with the
// test keeps what was asked of it (starts with their keyword, stops) and which one is live.
#include "search/MetadataQuery.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace TestSupport {

class FakeMetadataQuery : public MetadataQuery {
 public:
  struct Record {
    QStringList calls;  // "Start:<keyword>", "Stop"
    FakeMetadataQuery* live = nullptr;
    int made = 0;
  };

  explicit FakeMetadataQuery(std::shared_ptr<Record> record) : record_(std::move(record)) {
    record_->live = this;
    ++record_->made;
  }
  ~FakeMetadataQuery() override {
    Stop();
    if (record_->live == this) record_->live = nullptr;
  }
  QString BackEndName() const override { return QStringLiteral("Fake"); }

  // Reports through the main event loop, as a back end does, and delivers what is queued.
  void Notify(MetadataItems added, MetadataItems changed = {}, MetadataItems removed = {}) {
    PostChanged(std::move(added), std::move(changed), std::move(removed));
    QCoreApplication::sendPostedEvents();
  }
  void Complete() {
    PostCompleted();
    QCoreApplication::sendPostedEvents();
  }

  // A factory for MetadataQuery::SetFactory that makes fakes sharing record.
  static Factory FactoryFor(const std::shared_ptr<Record>& record) {
    return [record] { return std::make_unique<FakeMetadataQuery>(record); };
  }

 protected:
  void DoStart(const QString& keyword) override { record_->calls << QStringLiteral("Start:") + keyword; }
  void DoStop() override { record_->calls << QStringLiteral("Stop"); }

 private:
  std::shared_ptr<Record> record_;
};

// Results for the paths given.
inline MetadataItems Items(const std::vector<std::filesystem::path>& paths) {
  MetadataItems items;
  for (const auto& path : paths) items.push_back(std::make_shared<MetadataItem>(path));
  return items;
}

}  // namespace TestSupport
