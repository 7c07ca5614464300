#include "app/unBandReps.h"

TfrmBandReps::TfrmBandReps(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBandReps"));
}
