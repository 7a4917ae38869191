// Qt's headers that most files reaching Qt include, precompiled for the tests (orvia_test_qt_pch)
// and, through cmake/product_qt_pch.h, for the libraries and programs that run widgets.
// A test that links only Qt's GUI module reads this file itself when the compiler cannot take
// the precompiled one, hence the guard.
#pragma once
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#if __has_include(<QWidget>)
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#endif
