// Placeholders until the resource tables land: no templates, icons or menus.
#include "resources/dialog_templates.h"
#include "resources/icons.h"
#include "resources/menu_resource.h"
const DialogTemplate* FindDialogTemplate(const char*) { return nullptr; }
const IconResource* FindIconResource(const char*) { return nullptr; }
const MenuResource* FindMenuResource(const char*) { return nullptr; }
