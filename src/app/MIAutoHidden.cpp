#include "app/MIAutoHidden.h"

#include "widgets/MenuDispatch.h"

MIAutoHidden::MIAutoHidden(const QString& text, QObject* parent) : QAction(text, parent), DefaultText(text) {
  // The menus' dispatch leaves items that handle themselves to their own signal.
  connect(this, &QAction::triggered, this, [this] {
    if (!Action()) MenuDispatch::DispatchByName(this);
  });
}

void MIAutoHidden::EnableMenu() {
  if (!DefaultText.isEmpty()) setText(DefaultText);
  setVisible(false);
}

bool MIAutoHidden::Action() { return false; }
