// Tables and action lists taken out while actions run are freed only once
// every running action has returned: an action may replace its own table.
#pragma once

struct MLTranslationTable;
struct MLAction;

void ml_retire_table(MLTranslationTable* table);
void ml_retire_actions(MLAction* actions);
