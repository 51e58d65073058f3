/*
 * Puts test doubles in place of the services around the theme manager, and takes them out again
 * before the members they use are destroyed.
 */
#include "ThemeMngFixture.h"

#include "core/AppPref.h"
#include "themes/OrvelThemeMng.h"
#include "themes/ThemeAppHooks.h"

namespace ThemeTest {

ThemeMngEnv::ThemeMngEnv() {
  AppPref::InitAppPref();
  OrvelThemeMng::ResetForTesting();
  auto source = std::make_unique<ScriptedAppearance>();
  // The raw pointer is taken before ownership moves away, and holds until SetSource replaces the
  // source.
  appearance = source.get();
  SystemAppearance::SetSource(std::move(source));
  DialogService::Install(dialogs);
  refresh_ = WindowsRefreshService::Install(std::make_shared<CountingRefresh>(refreshes));
}

ThemeMngEnv::~ThemeMngEnv() {
  // The counting hook writes to the refreshes member through a reference, so it is ended first.
  refresh_.End();
  App::SetViewTheme(nullptr);
  DialogService::Install(nullptr);
  SystemAppearance::SetSource(nullptr);
  OrvelThemeMng::ResetForTesting();
  AppPref::DiscardAppPref();
}

void ThemeMngEnv::AddTheme(const QString& theme, const QString& name, int version, int compVersion,
                           const QStringList& lines) const {
  QStringList all = lines;
  // Prepending puts the tag straight after the document header. With 0 the document has no such
  // tag at all.
  if (compVersion > 0) all.prepend(QStringLiteral("!CompVersion=[%1]").arg(compVersion));
  WriteText(Folder(theme) / "style.ppref", Document(name, all, version));
}

}  // namespace ThemeTest
