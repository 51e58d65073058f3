/*
 * Sends a triggered entry first to its own Action and, when that answers false, to the dispatch by
 * name; template entries are built through a replaceable maker.
 */
#include "widgets/PictureFilterMenu.h"

#include "widgets/MenuDispatch.h"

namespace {

PictureFilterMenu::Maker& MakerSlot() {
  // Created on first use, so a maker can be installed even during static initialisation.
  static PictureFilterMenu::Maker maker;
  return maker;
}

}  // namespace

PictureFilterMenu::PictureFilterMenu(QObject* parent) : QAction(parent) {
  // The menus' dispatch leaves items that handle themselves to their own signal.
  connect(this, &QAction::triggered, this, [this] {
    if (!Action()) MenuDispatch::DispatchByName(this);
  });
}

void PictureFilterMenu::EnableMenu() {
  setEnabled(false);
  setVisible(false);
}

bool PictureFilterMenu::Action() { return false; }

void PictureFilterMenu::SetMaker(Maker maker) { MakerSlot() = std::move(maker); }

PictureFilterMenu* PictureFilterMenu::Make(QObject* parent) {
  const Maker& maker = MakerSlot();
  return maker ? maker(parent) : new PictureFilterMenu(parent);
}
