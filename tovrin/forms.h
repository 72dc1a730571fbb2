#pragma once

#include "about.h"
#include "main.h"
#include "warning.h"

// The program's windows, created in their fixed order: the main window first, then the about box and the key
// reminder, both hidden until a command shows them. They live until the program ends.
struct TovrinForms
{
    TovrinForms() { main_f.attachDialogs(&AboutBox, &war); }

    Tmain_f main_f;
    TAboutBox AboutBox;
    Twar war;
};
