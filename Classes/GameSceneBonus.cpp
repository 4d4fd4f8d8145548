// The book, sharing, and the login and review bonuses of the meditation scene.
#include "GameScene.h"
#include "engine/Log.h"

using namespace engine;

// FIXME(#13): the bonuses are connected with the overlay's boxes and book.
void GameScene::callBackBook(Node*) {
    logWarning("GameScene: the book is not connected yet");
}

void GameScene::callBackShare(Node*) {
    logWarning("GameScene: sharing is not connected yet");
}

void GameScene::callBackLogin(Node*) {
    logWarning("GameScene: the login bonus is not connected yet");
}

void GameScene::callBackReview(Node*) {
    logWarning("GameScene: the review bonus is not connected yet");
}

void GameScene::selectedShare() {
    logWarning("GameScene: sharing is not connected yet");
}

void GameScene::postedSocial() {
    logWarning("GameScene: the share bonus is not connected yet");
}

void GameScene::selectedReview() {
    logWarning("GameScene: the review bonus is not connected yet");
}
