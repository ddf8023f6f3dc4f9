// The handlers that read and drive the items of other programs' controls: tree nodes, list rows,
// toolbar buttons, menus, and the text caret (registered in item_commands.cpp).
#pragma once

#include <string>

namespace tw {
class Engine;
}

namespace tw::controls {

// tree_list_commands.cpp
void vrGetTreeNode(Engine& e, const std::string& params);   // window,class,instance,text,partial,case,index var,handle var
void vrGetListIndex(Engine& e, const std::string& params);  // window,class,instance,text,column,partial,case,index var,handle var

// toolbar_menu_commands.cpp
void vrToolbar(Engine& e, const std::string& params);     // window,toolbar number,button number
void vrSelectMenu(Engine& e, const std::string& params);  // window,position[,position...]

// caret_command.cpp
void vrGetCaretPos(Engine& e, const std::string& params);  // x var,y var,relative flag

}  // namespace tw::controls
