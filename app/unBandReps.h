#pragma once
// The report container: a window created at start and never shown. It will own the
// document query and the document reports; for now it holds nothing.
#include <QWidget>

class TfrmBandReps : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmBandReps(QWidget *parent = nullptr);
};
