// SPDX-License-Identifier: GPL-3.0-or-later
// Applies a setup as a person would set the controls: one control change after the other,
// each one only once the engine has taken what the change before posted (its one slot
// would otherwise drop a write), has sent the immediate writes queued before, and no module
// is still finishing a change of its own.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace velmax {

class EngineCommands;

// One control change, made through the control so that its handler runs.
using SetupStep = std::function<void()>;

class SetupRunner : public QObject {
  Q_OBJECT

 public:
  // `busy` is true while a module still has a step of its own to take (a mode change's
  // second write, say). `link_sends` is false while the link cannot send (USB chosen, the
  // port closed): the engine then holds the last post until the port opens and drops the
  // immediate writes, so the steps go on without waiting for it, as a person's changes would
  // (the last post is the one that goes out).
  SetupRunner(EngineCommands& engine, std::function<bool()> busy, std::function<bool()> link_sends,
              QObject* parent);

  // Replaces any steps still waiting; the first one runs now if the engine is free.
  void Run(std::vector<SetupStep> steps);
  bool Running() const { return !steps_.empty(); }

 signals:
  void Finished();

 private:
  void Next();

  EngineCommands& engine_;
  std::function<bool()> busy_;
  std::function<bool()> link_sends_;
  std::deque<SetupStep> steps_;
  QTimer wait_;  // runs only while steps wait
};

}  // namespace velmax
