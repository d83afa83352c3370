// SPDX-License-Identifier: GPL-3.0-or-later
// What the command engine needs of the link besides sending frames.
#pragma once

namespace velmax {

class LinkControl {
 public:
  virtual ~LinkControl() = default;
  // Called on the UI thread before an immediate send is queued. Returns false when the frame
  // would be dropped now (USB selected and the port closed). Raises LinkAddressError when the
  // frame would go over UDP and the port text (and, unless broadcast, the address text) is
  // unusable.
  virtual bool CanSendNow(bool broadcast) = 0;
  // Closes the serial port and opens it again, ignoring errors (the batch upgrade's replug).
  virtual void ReopenSerial() = 0;
  // Wakes the engine thread: a post, an immediate send or a CommStep write waits.
  virtual void Wake() = 0;
  // Whether the selected link can carry a frame now: false while USB is selected and its
  // port is closed (the batch upgrade steps on then, and a posted command waits).
  virtual bool LinkOpen() const { return true; }
};

}  // namespace velmax
