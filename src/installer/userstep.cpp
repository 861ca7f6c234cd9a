#include "installer/userstep.h"

#include "installer/steperror.h"
#include "platform/asuser.h"

void RunStepAsUser(const platform::UserAccount* user, const std::function<void()>& work) {
  if (!user) {
    work();
    return;
  }
  // The child's error comes back as the sentence the error page shows.
  const std::string failure = platform::DoAsUser(*user, [&]() -> std::string {
    platform::UseFoldersOf(*user);  // the user's HOME and settings folder, in the user's process only
    try {
      work();
    } catch (const std::exception& e) {
      return DescribeStepError(e).toStdString();
    }
    return {};
  });
  if (!failure.empty()) throw StepError(QString::fromStdString(failure));
}
