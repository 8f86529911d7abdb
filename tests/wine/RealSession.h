// A session on the real Win32 platform with one AutoCAD 2008 profile whose
// support folder and search path lie in fresh folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/Win32Session.h"

struct RealSession : ::testing::Test, Win32Session {
    void SetUp() override {
        e2e::Registry::DeleteTree(kAutoCadKey);
        dir = e2e::TempFolder("tovrane-保护-support");
        program = e2e::TempFolder("tovrane-程序-support");
        e2e::Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", dir + "\\acad",
                                   dir + ";C:\\Program Files\\AutoCAD 2008\\support;" + program);
        work = e2e::TempFolder("tovrane-session-work");
        session.Log.SetLogFileName(work + "\\Log.txt");
    }
    void TearDown() override {
        e2e::Registry::DeleteTree(kAutoCadKey);
        for (const std::string& d : {dir, program, work}) e2e::RemoveTree(d);
    }
    std::string In(const std::string& name) { return dir + "\\" + name; }

    std::string dir, program, work;
};
