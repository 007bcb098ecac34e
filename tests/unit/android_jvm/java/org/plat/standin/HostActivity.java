package org.plat.standin;

import android.app.Activity;

/**
 * The host activity's calls as the game makes them: static advert, privacy and exit requests
 * and the instance QuitGame. The APK's activity inherits them the same way from its base.
 */
public class HostActivity extends Activity {
    public static void AddBannerAds() {
        Calls.enter("Host.AddBannerAds");
    }

    public static void RemoveBannerAds() {
        Calls.enter("Host.RemoveBannerAds");
    }

    public static void InitIntAds() {
        Calls.enter("Host.InitIntAds");
    }

    public static void ShowInt(String eventStr) {
        Calls.enter("Host.ShowInt", eventStr);
    }

    public static void InitRewardVideo() {
        Calls.enter("Host.InitRewardVideo");
    }

    public static void ShowRewardVideo(String eventStr) {
        Calls.enter("Host.ShowRewardVideo", eventStr);
    }

    public static void GoPrivacy() {
        Calls.enter("Host.GoPrivacy");
    }

    public static void DoExit() {
        Calls.enter("Host.DoExit");
    }

    public static void ApplicationQuit() {
        Calls.enter("Host.ApplicationQuit");
    }

    public void QuitGame() {
        Calls.enter("Host.QuitGame");
    }
}
