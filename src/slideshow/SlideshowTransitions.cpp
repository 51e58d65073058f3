/*
 * Ties the transition classes to Core Image filters by name and gives the flash setters for its
 * inputs. Each constructor signs the object, then passes a filter name and a display text to
 * InitWithFilterName. The setters end in SetValueForKey, which picks the input by its string key.
 */
#include "slideshow/SlideshowTransitions.h"

#include "coreimage/Value.h"
#include "messages/MC.h"

#include <QPointF>
#include <QRectF>

// The filter name is also the key in MivoSlideshowMng's table, so the two must match.
RbCIDissolveTransition::RbCIDissolveTransition() {
  Sign();
  InitWithFilterName(QStringLiteral("CIDissolveTransition"), MC::Act_Dissolve());
}

RbCIModTransition::RbCIModTransition() {
  Sign();
  InitWithFilterName(QStringLiteral("CIModTransition"), MC::Act_Mod());
}

// Not a catalogue text: the page curl is reachable by a stored name only, never offered.
RbCIPageCurlTransition::RbCIPageCurlTransition() {
  Sign();
  InitWithFilterName(QStringLiteral("CIPageCurlTransition"), QStringLiteral("ページカール"));
}

RbCIFlashTransition::RbCIFlashTransition() {
  Sign();
  InitWithFilterName(QStringLiteral("CIFlashTransition"), MC::Act_Flash());
}

void RbCIFlashTransition::inputCenter(float x, float y) {
  SetValueForKey(fx::Value(QPointF(x, y)), QStringLiteral("inputCenter"));
}

void RbCIFlashTransition::inputColor(const QColor& colour) {
  SetValueForKey(fx::Value(colour), QStringLiteral("inputColor"));
}

void RbCIFlashTransition::inputExtent(float width, float height) {
  // The rectangle starts at the origin: 800 by 600 spans (0, 0) to (800, 600).
  SetValueForKey(fx::Value(QRectF(0, 0, width, height)), QStringLiteral("inputExtent"));
}

// Plain numbers go in as they are, unlike the point, colour and rectangle above, which are wrapped
// in fx::Value.
void RbCIFlashTransition::inputMaxStriationRadius(double value) {
  SetValueForKey(value, QStringLiteral("inputMaxStriationRadius"));
}

void RbCIFlashTransition::inputStriationStrength(double value) {
  SetValueForKey(value, QStringLiteral("inputStriationStrength"));
}

void RbCIFlashTransition::inputStriationContrast(double value) {
  SetValueForKey(value, QStringLiteral("inputStriationContrast"));
}

void RbCIFlashTransition::inputFadeThreshold(double value) {
  SetValueForKey(value, QStringLiteral("inputFadeThreshold"));
}
