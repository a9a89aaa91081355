// The program's instance: the record through which the platform finds the
// resources defined here (string table, icons, menus, dialog templates).
#include "platform/resource_formats.h"
#include "platform/windows_api.h"
#include "resources/dialog_templates.h"
#include "resources/icons.h"
#include "resources/menu_resource.h"
#include "resources/string_table.h"

HINSTANCE GetProgramInstance() {
  static HINSTANCE__ instance{FindStringResource, FindIconResource,
                              FindMenuResource, FindDialogTemplate};
  return &instance;
}
