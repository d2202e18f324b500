#pragma once

#include <QImage>
#include <QPageLayout>
#include <QString>

#include "platform/report/Layout.h"

class QPainter;
class QPrinter;

namespace report {

// The paper of a laid-out report with no margins of its own: pages are drawn from the paper's
// corner, the report's margins are already in the items' positions.
QPageLayout pageLayout(const Layout& layout);

// Draws one page with the painter, from the painter's current origin at the paper's top-left
// corner. Report pixels become device units by the device's resolution (logical dots per inch
// over 96), times `zoom`.
void paintPage(QPainter& painter, const Layout& layout, int page, double zoom = 1.0);

// One page as an image of `dpi` dots per inch, on white.
QImage renderPage(const Layout& layout, int page, double dpi = kReportDpi);

// Writes every page to a PDF file and returns how many. A layout without pages writes no file.
// std::runtime_error when the file cannot be written.
int writePdf(const Layout& layout, const QString& path, int resolution = 1200);
int writePdf(Report& report, const QString& path, int resolution = 1200);

// Prints the pages on the printer as it is set up (the page range it was given, if any), the
// paper turned as the report is, and returns how many. A layout without pages starts no job.
// std::runtime_error when the printer cannot start.
int print(const Layout& layout, QPrinter& printer);
int print(Report& report, QPrinter& printer);

}  // namespace report
