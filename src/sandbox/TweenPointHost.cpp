/*
 * Publishes the point's coordinates through one table common to all hosts: each getter and setter
 * receives the host as an argument and reaches that host's own point through Self.
 */
#include "sandbox/TweenPointHost.h"

const NumericPropertyHost::PropertyTable& TweenPointHost::NumericProperties() const {
  static const PropertyTable table = {
      {QStringLiteral("X"), [](NumericPropertyHost& h) { return Self<TweenPointHost>(h).point_->X; },
       [](NumericPropertyHost& h, double v) { Self<TweenPointHost>(h).point_->X = v; }},
      {QStringLiteral("Y"), [](NumericPropertyHost& h) { return Self<TweenPointHost>(h).point_->Y; },
       [](NumericPropertyHost& h, double v) { Self<TweenPointHost>(h).point_->Y = v; }},
  };
  return table;
}
