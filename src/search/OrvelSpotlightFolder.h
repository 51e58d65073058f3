#pragma once
// A folder whose contents are the live results of a search for pictures and folders whose name
// contains a keyword (OrvelSpotlightQuery over the desktop's MetadataQuery). It names itself
// "keyword(N項目)" ("...)" while the first gathering runs), keeps at most MaxResultCount items,
// and draws the search-folder picture as its icon.
//
// Results are merged by Update, which the query calls after each report of added or removed
// results: removals first, then additions up to the cap (reaching it stops the query). Each
// result is indexed by its path's bytes, so a repeated report neither adds nor removes anything
// twice, and "/x/A.png" and "/x/a.png" are two items. A merge that fails part-way returns False
// and appends nothing of its additions, which the next Update then merges. Merges raise no event.
//
// Its own listing is that of the program's Search folder (SpFolders::Search), normally empty;
// its location is a pseudo path that is never made. Nothing can be moved into it. It has no class
// identifier of its own: archives write and read it as a plain folder.
//
// Make it with MakeFile<OrvelSpotlightFolder>(keyword); a non-empty keyword starts the query.
// Releasing the folder releases its query, which stops. Main thread only.
#include "files/OrvelFolder.h"

#include "core/CallbackTarget.h"
#include "search/MetadataQuery.h"

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

class Graphics;

namespace OrvelSpotlightFolderMng {

class OrvelSpotlightQuery;

class OrvelSpotlightFolder : public OrvelFolder, public CallbackTarget {
 public:
  // SpFolders::Search's NilObjectException reaches the caller.
  explicit OrvelSpotlightFolder(QString keyword = {});
  ~OrvelSpotlightFolder() override;

  QString FullTypeName() const override { return QStringLiteral("OrvelSpotlightFolderMng.OrvelSpotlightFolder"); }
  const MethodTable& CallbackMethods() const override;

  // Merges the query's last removed and added results; True when the contents changed. False
  // without a query, and when the merge failed.
  bool Update() override;
  bool Exists() override { return true; }
  Path FolderItem() override;
  QString DisplayName() override;
  // Moves nothing: 6, the code of an item that cannot be written.
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>& items, Qt::DropAction action) override;

  QString Keyword() const { return OrgKeyword; }
  // A non-empty keyword is stored and restarts the query, also when it is the same; an empty
  // one changes nothing.
  void Keyword(const QString& keyword);

  using OrvelFile::Icon;
  using OrvelFile::PlotIcon;
  // The search-folder picture.
  QImage Icon();
  // Draws Icon() with its top-left corner at (x, y): at its own size when size <= 0, else scaled
  // whole into size x size. True.
  bool PlotIcon(Graphics& g, int x, int y, int size);

  bool IsSearchComplited() const { return isSearchComplited_; }
  // The running query; null before the first keyword.
  OrvelSpotlightQuery* SPQuery() const { return SPQuery_.get(); }
  int64_t MaxResultCount = 1000;

 protected:
  void Open() override;

 private:
  void UpdateQuery();
  void OnComplete();

  QString OrgKeyword;
  std::unique_ptr<OrvelSpotlightQuery> SPQuery_;
  bool isSearchComplited_ = true;
  std::unordered_map<std::string, std::shared_ptr<OrvelFile>> FullpathDic;  // by path bytes
};

}  // namespace OrvelSpotlightFolderMng
