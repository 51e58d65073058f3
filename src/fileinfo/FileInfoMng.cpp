/*
 * Loads the stored script, or stores the built-in one first, and passes it to the installer, which
 * compiles it and builds an interpreter from the result. The compiler and the interpreter live in
 * two file-level pointers that the accessors hand out.
 */
#include "fileinfo/FileInfoMng.h"

#include "fileinfo/OrvelScriptFInfo.h"
#include "fileinfo/OrvelScriptFInfoCodeReader.h"
#include "fileinfo/ShiftJisConverter.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "core/StringUtil.h"

namespace FileInfoMng {

namespace {

const QString kPrefKey = QStringLiteral("FileInfoMng:DefaultScript");

std::shared_ptr<OrvelScriptFInfoCodeReader> codeMaker;
std::shared_ptr<OrvelScriptFInfo> infoMaker;

}  // namespace

QString DefaultScript() {
  return QStringLiteral("「種類：」[ファイルの種類][改行]"
                        "「ファイルサイズ：」[サイズ]「(」[サイズ]を詳しく.「)」[改行]"
                        "「画像サイズ：」[画像サイズ][改行]"
                        "「作成日：」[作成日][改行]"
                        "「修正日：」[修正日][改行]");
}

void InitFileInfoMng() {
  QString script = AppPref::AppPref_GetPref(kPrefKey);
  if (script.isEmpty()) {
    script = DefaultScript();
    AppPref::AppPref_SetPref(kPrefKey, script);
  }
  FInfoMng_SetDefaultInfoScr(script);
}

void FInfoMng_SetDefaultInfoScr(const QString& script) {
  if (script.isEmpty()) return;
  // A code text of the older format is not compiled; the interpreter refuses it.
  if (StringUtil::Equals(script.left(8), QStringLiteral("OSCR0001"))) {
    // This path leaves codeMaker as it was, so the two pointers need not belong to the same
    // script.
    infoMaker = std::make_shared<OrvelScriptFInfo>(ShiftJisConverter::ForThisThread().Encode(script));
    return;
  }
  // The new compiler is installed before its result is known. When it reports an error, infoMaker
  // keeps the interpreter it had, or stays null if there was none.
  codeMaker = std::make_shared<OrvelScriptFInfoCodeReader>(script);
  const QString error = codeMaker->GetErrorString();
  if (error.isEmpty())
    infoMaker = std::make_shared<OrvelScriptFInfo>(codeMaker->GetInterpretedSourceAsText());
  else
    ErrMng::LogError(QStringLiteral("FInfoMng"), QStringLiteral("標準情報のスクリプト解釈に失敗しました：") + error);
}

std::shared_ptr<OrvelScriptFInfoCodeReader> CodeMaker() { return codeMaker; }
std::shared_ptr<OrvelScriptFInfo> InfoMaker() { return infoMaker; }

}  // namespace FileInfoMng
