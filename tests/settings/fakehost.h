/*
 * Stands in for the main window as a kvr::SetupIniHost. Each getter hands out a plain field that a
 * test can preset. Each setter or notification stores its argument or bumps a counter, so a test
 * can check what the settings and data-directory functions asked the window to do.
 */
#pragma once
// The main window's side of the settings file, as plain fields the tests can inspect.
#include "core/records.h"
#include "settings/setupini.h"

#include <QStringList>

struct FakeHost : kvr::SetupIniHost {
    QChar dec = '.';
    kvr::Device dev;
    bool menuOpen = false;
    int menuChanges = 0;
    QRect normal{10, 20, 800, 600};
    bool maximized = false;
    int restores = 0;
    QRect restoredBounds;
    bool restoredMaximized = false;
    // Stays null unless a test assigns its own edit.
    kvr::DirectoryEdit* dirEdit = nullptr;
    int redraws = 0;
    int refreshes = 0;
    QStringList messages;

    // Returns a reference, so the settings code can change dec directly.
    QChar& decimal() override { return dec; }
    kvr::Device& device() override { return dev; }
    bool sideMenuOpen() const override { return menuOpen; }
    void setSideMenuOpen(bool open) override
    {
        menuOpen = open;
        ++menuChanges;
    }
    QRect windowNormalBounds() const override { return normal; }
    bool windowMaximized() const override { return maximized; }
    int normals = 0;
    void setWindowNormal() override
    {
        ++normals;
        maximized = false;
    }
    void setWindowBounds(const QRect& b, bool m) override
    {
        ++restores;
        restoredBounds = b;
        restoredMaximized = m;
    }
    kvr::DirectoryEdit* dataDirectoryEdit() override { return dirEdit; }
    void redrawFromTables() override { ++redraws; }
    void refreshInspectors() override { ++refreshes; }
    void showMessage(const QString& text) override { messages << text; }
};
