#pragma once

#include <QString>

class TGridView;

// Footer summaries, numbered in the order they are added.
void AddCountFooter(TGridView *AView, const QString &AFormat, int AColumn);
void AddSumFooter(TGridView *AView, const QString &AFormat, int AColumn);
// A footer cell the section fills itself.
void AddEmptyFooter(TGridView *AView, int AColumn);

// Column widths kept in the settings file: one key per column name in section ASection;
// a missing or non-integer value counts as 64. One read or one write of the file.
void LoadColumnWidths(const QString &ASection, TGridView *AView);
void SaveColumnWidths(const QString &ASection, TGridView *AView);
