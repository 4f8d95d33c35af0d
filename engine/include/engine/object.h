#pragma once
// Root of the engine's object hierarchy: gives every object a class name and
// the origin prefix the logger writes in front of the lines it logs, and
// lets the log thread tell whether the object that sent a line still exists.
#include <memory>
#include <string>

namespace engine {

// Shared by an object and the log lines it sent (engine/src/runtime).
class TObjectLife;

class TObject {
public:
  TObject();
  // A copy is an object of its own, with a life of its own.
  TObject(const TObject&);
  TObject& operator=(const TObject&) { return *this; }
  virtual ~TObject();

  virtual const char* ClassName() const { return "TObject"; }
  // "[ClassName] " for plain objects; components and tasks refine it.
  virtual std::string LogPrefix() const;

  const std::shared_ptr<TObjectLife>& Life() const { return FLife; }

protected:
  // From here on nothing is handed this object as the sender of a log line,
  // and a handler being handed it now is waited for. The base destructor
  // calls it; classes whose objects may go while they log call it first
  // thing in their own destructor, before their parts are torn down.
  void EndLife();

private:
  std::shared_ptr<TObjectLife> FLife;
};

}  // namespace engine
