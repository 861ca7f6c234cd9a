#include "installer/userstep.h"

#include "installer/steperror.h"
#include "platform/asuser.h"

void RunStepAsUser(const platform::UserAccount* user, const std::function<void()>& work) {
  if (!user) {
    work();
    return;
  }
  // The child's error comes back as the "kind / message" the error page shows.
  const std::string failure = platform::DoAsUser(*user, [&]() -> std::string {
    try {
      work();
    } catch (const std::exception& e) {
      return DescribeStepError(e).toStdString();
    }
    return {};
  });
  if (failure.empty()) return;
  const QString text = QString::fromStdString(failure);
  const qsizetype at = text.indexOf(QStringLiteral(" / "));
  if (at < 0) throw StepError(QStringLiteral("EOSError"), text);
  throw StepError(text.left(at), text.mid(at + 3));
}
