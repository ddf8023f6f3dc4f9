// The control commands' handlers (registered in controls_commands.cpp).
#pragma once

#include <string>

namespace tw {
class Engine;
}

namespace tw::controls {

// push_button.cpp
void vrPushButton(Engine& e, const std::string& params);  // PushButton>window title,caption
void vrMouseOver(Engine& e, const std::string& params);   // MouseOver>window title,caption

// check_box.cpp
void vrGetCheckBoxVal(Engine& e, const std::string& params);  // GetCheckBox>window,caption,variable
void vrSetCheckBoxVal(Engine& e, const std::string& params);  // SetCheckBox>window,caption,value

// control_text.cpp
void vrGetControlText(Engine& e, const std::string& params);  // GetControlText>window,class,instance,variable
void vrSetControlText(Engine& e, const std::string& params);  // SetControlText>window,class,instance,text

// find_object.cpp
void vrFindObject(Engine& e, const std::string& params);  // FindObject>parent,class,text,instance,h,l,t,r,b,text var

// object_text.cpp
void vrSetObjectText(Engine& e, const std::string& params);     // SetObjectText>handle,text
void vrSendTextToObject(Engine& e, const std::string& params);  // ObjectSendText>handle,text
void vrSendKeysToObject(Engine& e, const std::string& params);  // ObjectSendKeys>handle,key list

// window_text_search.cpp
void NewFWWT(Engine& e, const std::string& params);  // FindWindowWithText>text,activate,variable
void GWT(Engine& e, const std::string& params);      // GetWindowText>window title,variable

// focused_object.cpp
void GetFocusedObject(Engine& e, const std::string& params);  // GetFocusedObject>variable

}  // namespace tw::controls
