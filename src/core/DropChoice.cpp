/*
 * Chooses one action out of those the drag's source allows and reports it on the event. ForItems
 * and ForReading only choose; Answer is the one that changes the event.
 */
#include "core/DropChoice.h"

#include "core/InputState.h"

#include <QDropEvent>

namespace DropChoice {

Qt::DropAction ForItems(Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
  const Qt::DropAction wanted = keys.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
  const Qt::DropAction other = wanted == Qt::CopyAction ? Qt::MoveAction : Qt::CopyAction;
  if (allowed.testFlag(wanted)) return wanted;
  if (allowed.testFlag(other)) return other;
  return Qt::IgnoreAction;
}

Qt::DropAction ForItems(Qt::DropActions allowed) {
  return ForItems(allowed, InputState::Current()->KeyboardModifiers());
}

Qt::DropAction ForReading(Qt::DropActions allowed) {
  if (allowed.testFlag(Qt::LinkAction)) return Qt::LinkAction;
  if (allowed.testFlag(Qt::CopyAction)) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

bool Answer(QDropEvent& event, Qt::DropAction action) {
  if (action == Qt::IgnoreAction) {
    event.ignore();
    return false;
  }
  event.setDropAction(action);
  // Plain accept keeps the action just set; acceptProposedAction would put the proposed one back
  // in its place.
  event.accept();
  return true;
}

}  // namespace DropChoice
