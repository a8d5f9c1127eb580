// The backend-only steps of the elevation cases: a program to start elevated, and the answer the
// elevation prompt gives.
#pragma once

#include <memory>
#include <string>

namespace orvel::contract {

class ElevationScene {
 public:
  virtual ~ElevationScene() = default;
  // A program that ends with the exit code N of its one parameter "exit:N".
  virtual std::string ProgramThatExits() const = 0;
  // A program path where there is none.
  virtual std::string MissingProgram() const = 0;
  // The prompt approves, or declines, every start from now on.
  virtual void AnswerPrompt(bool approve) = 0;
};

// The scene of this build's system backend.
std::unique_ptr<ElevationScene> NewElevationScene();

}  // namespace orvel::contract
