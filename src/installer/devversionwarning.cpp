/*
 * Deletes one value from the current user's settings, and does nothing when their key cannot be
 * opened.
 */
#include "installer/devversionwarning.h"

#include "common/constants.h"
#include "installer/setuppaths.h"
#include "platform/registry.h"

void RemoveDevVersionWarning() {
  platform::Registry user(platform::RegRoot::CurrentUser);
  if (!user.OpenKey(SettingsRegistryKey.toStdString(), false)) return;
  user.DeleteValue(setuppaths::DevVerWarningValue().toStdString());
}
