#pragma once
// What a drop does with what it carries, decided in one place for every drop target: only an
// action the drag's source allows, and the source is told the action taken. A drop that
// brings items in moves them, or copies them while the copy key (Ctrl) is held; where the
// source allows only one of the two, that one is done whatever the keys. A drop that only
// reads what it carries (a place registered, a folder named) takes nothing away: it links or
// copies, never moves. Main thread only (the keys are read from InputState).
#include <Qt>

class QDropEvent;

namespace DropChoice {

// The action of a drop that brings items in; IgnoreAction when the source allows neither a
// copy nor a move.
Qt::DropAction ForItems(Qt::DropActions allowed, Qt::KeyboardModifiers keys);
// The same for the keys held now.
Qt::DropAction ForItems(Qt::DropActions allowed);
// The action of a drop that only reads what it carries: a link, else a copy; IgnoreAction
// when the source allows neither.
Qt::DropAction ForReading(Qt::DropActions allowed);

// Sets action on the event and accepts it, or ignores the event for IgnoreAction: what the
// source is told. Answers whether the event was accepted.
bool Answer(QDropEvent& event, Qt::DropAction action);

}  // namespace DropChoice
