// The window commands' handlers (registered in windows_commands.cpp).
#pragma once

#include <string>

namespace tw {
class Engine;
}

namespace tw::windows {

// window_actions.cpp
void vrSetFocus(Engine& e, const std::string& params);      // SetFocus>window
void vrMoveWindow(Engine& e, const std::string& params);    // MoveWindow>window,x,y
void vrResizeWindow(Engine& e, const std::string& params);  // ResizeWindow>window,width,height
void vrWindowAction(Engine& e, const std::string& params);  // WindowAction>action,window
void vrCloseWindow(Engine& e, const std::string& params);   // CloseWindow>window

// window_waits.cpp
void WaitForWindow(Engine& e, const std::string& params);       // WaitWindowOpen>window
void WaitForCloseWindow(Engine& e, const std::string& params);  // WaitWindowClosed>window
void vrWaitWindowChange(Engine& e, const std::string& params);  // WaitWindowChanged>[seconds]

// window_queries.cpp
void GetWindowCoord(Engine& e, const std::string& params);          // window,x var,y var
void vrGetWindowSize(Engine& e, const std::string& params);         // window,width var,height var
void vrGetActiveWindowMain(Engine& e, const std::string& params);   // title var,x var,y var[,w,h]
void vrGetActiveChildWindow(Engine& e, const std::string& params);  // the same
void vrGetWindowHandle(Engine& e, const std::string& params);       // title,var
void vrGetWindowList(Engine& e, const std::string& params);         // var
void vrGetWindowChildList(Engine& e, const std::string& params);    // parent handle,var
void vrGetWindowParent(Engine& e, const std::string& params);       // handle,mode,var
void vrGetWindowNames(Engine& e, const std::string& params);        // handle,title var,class var
void vrGetProcId(Engine& e, const std::string& params);             // window,pid var,image var

}  // namespace tw::windows
